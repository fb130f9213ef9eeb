/*
 * Shows one picture at a time in a borderless window cut to the picture's shape. The constructor
 * applies the floating-window settings and fixes the size; SetFrame then swaps picture and mask
 * together and asks for a repaint, and CoveredRegion computes such masks. AnchorFloatingWindow is
 * an optional step between MakeFloatingWindow and the first show.
 */
#include "help/CharacterWindow.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWindow>

namespace help {

// Call before showing the window: setWindowFlags hides a widget that is already visible.
void MakeFloatingWindow(QWidget& window) {
    window.setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                          Qt::WindowDoesNotAcceptFocus | Qt::NoDropShadowWindowHint);
    window.setAttribute(Qt::WA_TranslucentBackground);
    window.setAttribute(Qt::WA_ShowWithoutActivating);
    window.setAttribute(Qt::WA_X11DoNotAcceptFocus);
    window.setFocusPolicy(Qt::NoFocus);
}

void AnchorFloatingWindow(QWidget& window, QWindow& owner) {
    // A tool tip with a transient parent becomes a popup (without a grab).
    window.setWindowFlags((window.windowFlags() & ~Qt::WindowType_Mask) | Qt::ToolTip);
    window.setAttribute(Qt::WA_TranslucentBackground);
    // Creates the native window now; until then windowHandle() may be null and there is nothing to
    // set the parent on.
    window.createWinId();
    window.windowHandle()->setTransientParent(&owner);
}

CharacterWindow::CharacterWindow(QSize frameSize) {
    MakeFloatingWindow(*this);
    setFixedSize(frameSize);
}

// Adds one rectangle, one pixel high, per run: alpha 0, 255, 255, 0 in row y gives QRect(1, y, 2,
// 1). A wholly transparent picture gives an empty region.
QRegion CoveredRegion(const QImage& picture) {
    const QImage argb = picture.convertToFormat(QImage::Format_ARGB32);
    QRegion region;
    for (int y = 0; y < argb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        int x = 0;
        while (x < argb.width()) {
            if (qAlpha(line[x]) == 0) {
                ++x;
                continue;
            }
            const int start = x;
            while (x < argb.width() && qAlpha(line[x]) != 0)
                ++x;
            region += QRect(start, y, x - start, 1);
        }
    }
    return region;
}

// The region must belong to this very frame, or parts of the figure are cut off.
void CharacterWindow::SetFrame(const QImage& frame, const QRegion& covered) {
    m_frame = frame;
    setMask(covered);
    update();
}

void CharacterWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Source mode overwrites the old pixels with transparency; blending transparent over them
    // would leave them as they were.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(rect(), Qt::transparent);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.drawImage(0, 0, m_frame);
}

// A click sends the character away: it would otherwise stay on top of
// everything until the next help run.
void CharacterWindow::mouseReleaseEvent(QMouseEvent* event) {
    // The position is tested because a release reaches the window where the button went down, even
    // after the pointer was dragged off it.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT Clicked();
}

} // namespace help
