#pragma once

#include <QImage>
#include <QRegion>
#include <QWidget>

namespace help {

// The character on the desktop: a frameless, translucent tool window that
// stays on top and never takes the focus, showing one frame at a time.
class CharacterWindow : public QWidget {
    Q_OBJECT

public:
    explicit CharacterWindow(QSize frameSize);

    // The frame and the pixels it covers (see CoveredRegion): the window is
    // cut to them, so that clicks beside the figure reach what lies behind,
    // and so that no dark box shows where no compositor blends the window.
    void SetFrame(const QImage& frame, const QRegion& covered);

Q_SIGNALS:
    void Clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QImage m_frame;
};

// Flags shared by the character and its balloon.
void MakeFloatingWindow(QWidget& window);
// Turns a floating window into a popup of owner, which the window system
// places relative to it: on Wayland the one kind of window that a program
// places itself. Before the window is first shown.
void AnchorFloatingWindow(QWidget& window, QWindow& owner);

// The pixels of the picture that are not wholly transparent.
QRegion CoveredRegion(const QImage& picture);

} // namespace help
