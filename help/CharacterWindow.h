#pragma once

#include <QImage>
#include <QWidget>

namespace help {

// The character on the desktop: a frameless, translucent tool window that
// stays on top and never takes the focus, showing one frame at a time.
class CharacterWindow : public QWidget {
    Q_OBJECT

public:
    explicit CharacterWindow(QSize frameSize);

    void SetFrame(const QImage& frame);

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

} // namespace help
