#include "ui/WindowShape.h"

#include <algorithm>
#include <vector>

#include <QImage>

namespace ui {

namespace WindowShape {

QRegion RegionFromMask(const QImage& mask) {
    // One pass over a 32-bit copy: QImage::pixel() per pixel would resolve the
    // 1-bit palette every time.
    const QImage pixels = mask.convertToFormat(QImage::Format_RGB32);
    const int width = pixels.width();
    // The rectangles are gathered in the region's own banded order and handed
    // over at once: adding them one by one re-merges the region every time.
    // A row whose runs repeat the previous row's extends that band downwards.
    std::vector<QRect> rects;
    std::vector<QRect> row;
    std::size_t bandStart = 0;
    for (int y = 0; y < pixels.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(pixels.constScanLine(y));
        const auto inside = [&](int x) { return x < width && qRgb(0, 0, 0) == line[x]; };
        row.clear();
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
            // Runs therefore never touch, as the banded order requires.
            if (x - 1 > runStart)
                row.emplace_back(runStart, y, x - 1 - runStart, 1);
        }
        const bool extendsBand =
            !row.empty() && rects.size() - bandStart == row.size() &&
            rects.back().bottom() == y - 1 &&
            std::equal(row.begin(), row.end(),
                       rects.begin() + static_cast<std::ptrdiff_t>(bandStart),
                       [](const QRect& a, const QRect& b) {
                           return a.left() == b.left() && a.width() == b.width();
                       });
        if (extendsBand) {
            for (auto it = rects.begin() + static_cast<std::ptrdiff_t>(bandStart);
                 it != rects.end(); ++it)
                it->setHeight(it->height() + 1);
        } else if (!row.empty()) {
            bandStart = rects.size();
            rects.insert(rects.end(), row.begin(), row.end());
        }
    }
    QRegion region;
    region.setRects(rects.data(), static_cast<int>(rects.size()));
    return region;
}

} // namespace WindowShape

} // namespace ui
