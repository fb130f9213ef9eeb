#include "ui/WindowShape.h"

#include <QImage>

namespace WindowShape {

QRegion RegionFromMask(const QImage& mask) {
    // One pass over a 32-bit copy: QImage::pixel() per pixel would resolve the
    // 1-bit palette every time.
    const QImage pixels = mask.convertToFormat(QImage::Format_RGB32);
    const int width = pixels.width();
    QRegion region;
    for (int y = 0; y < pixels.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(pixels.constScanLine(y));
        const auto inside = [&](int x) { return x < width && qRgb(0, 0, 0) == line[x]; };
        int x = 0;
        while (x < width) {
            if (!inside(x)) {
                ++x;
                continue;
            }
            const int runStart = x;
            while (inside(x))
                ++x;
            // The run covers runStart to x - 1; its last pixel stays outside.
            if (x - 1 > runStart)
                region += QRect(runStart, y, x - 1 - runStart, 1);
        }
    }
    return region;
}

} // namespace WindowShape
