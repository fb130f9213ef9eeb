#pragma once

#include <chrono>

#include <QImage>
#include <QWidget>

namespace ui {

// What the user sees while a slow start goes on: the start-up asks the quote
// server four times before the window shows, and with the network down the
// first request can wait for the whole connect time-out. The splash is the
// compact card itself, at the window's place and in its shape, saying that
// it connects to the price service; the window then appears exactly over it,
// so a fast start shows no flicker. A message box or login dialog takes its
// place at once; the window replaces it through finish().
class StartupSplash : public QWidget {
    Q_OBJECT

public:
    static constexpr char16_t kMessage[] = u"Connecting to the price service\u2026";

    // How long one request of the start may wait before it is shown.
    static constexpr std::chrono::milliseconds kDelay{400};

    StartupSplash();
    ~StartupSplash() override;

    static constexpr int kFinishDelayMs = 150;

    // Shows and paints it at once, since the start-up then blocks.
    void showNow();
    // Hides it shortly after the window has shown in its place.
    void finish();

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The card for a device pixel ratio: above 1 the twice-size background,
    // decoded on the first such paint.
    const QImage& card(qreal ratio);

    QImage m_card;
    QImage m_highDensityCard;
    bool m_highDensityLoaded = false;
    // The card's top-left corner in window coordinates.
    QPoint m_origin;
};

} // namespace ui
