/*
 * Rasterises the moved shape as 8-bit coverage, blurs that in place along rows and then columns,
 * three times over, and finally uses it as the alpha of a single-colour image. Blurring each axis
 * separately gives the same box as a two-dimensional blur at far less cost.
 */
#include "tools/artwork/SoftShadow.h"

#include <vector>

#include <QPainter>

namespace artwork::SoftShadow {

namespace {

constexpr int kPasses = 3;

// One box-blur pass over a line of alpha values (edges clamp).
void blurLine(std::vector<int>& values, int radius) {
    const int n = static_cast<int>(values.size());
    // Running sums make each average one subtraction, whatever the radius. They also hold the
    // original values, so the line can be overwritten while it is averaged.
    std::vector<int> prefix(static_cast<std::size_t>(n + 1), 0);
    for (int i = 0; i < n; ++i) {
        prefix[static_cast<std::size_t>(i + 1)] =
            prefix[static_cast<std::size_t>(i)] + values[static_cast<std::size_t>(i)];
    }
    for (int i = 0; i < n; ++i) {
        // At the ends the window shrinks and the divisor with it. With radius 1, {0, 0, 255, 0}
        // becomes {0, 85, 85, 127}.
        const int lo = std::max(0, i - radius);
        const int hi = std::min(n, i + radius + 1);
        values[static_cast<std::size_t>(i)] =
            (prefix[static_cast<std::size_t>(hi)] - prefix[static_cast<std::size_t>(lo)]) /
            (hi - lo);
    }
}

} // namespace

QImage render(const QPainterPath& shape, QSize size, QPointF offset, int blurRadius,
              const QColor& colour, int scale) {
    QImage alpha(size * scale, QImage::Format_Grayscale8);
    alpha.setDevicePixelRatio(scale);
    alpha.fill(0);
    {
        QPainter painter(&alpha);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(shape.translated(offset), Qt::white);
    }

    const int w = alpha.width();
    const int h = alpha.height();
    // The painter scales the shape and offset through the device pixel ratio, but the blur works
    // on raw pixels and needs its radius scaled by hand.
    blurRadius *= scale;
    std::vector<int> line;
    for (int pass = 0; pass < kPasses; ++pass) {
        line.assign(static_cast<std::size_t>(w), 0);
        for (int y = 0; y < h; ++y) {
            uchar* row = alpha.scanLine(y);
            for (int x = 0; x < w; ++x) {
                line[static_cast<std::size_t>(x)] = row[x];
            }
            blurLine(line, blurRadius);
            for (int x = 0; x < w; ++x) {
                row[x] = static_cast<uchar>(line[static_cast<std::size_t>(x)]);
            }
        }
        // The same buffer is resized, as columns and rows may differ in length.
        line.assign(static_cast<std::size_t>(h), 0);
        for (int x = 0; x < w; ++x) {
            for (int y = 0; y < h; ++y) {
                line[static_cast<std::size_t>(y)] = alpha.scanLine(y)[x];
            }
            blurLine(line, blurRadius);
            for (int y = 0; y < h; ++y) {
                alpha.scanLine(y)[x] = static_cast<uchar>(line[static_cast<std::size_t>(y)]);
            }
        }
    }

    QImage shadow(alpha.size(), QImage::Format_ARGB32);
    shadow.setDevicePixelRatio(scale);
    for (int y = 0; y < h; ++y) {
        const uchar* in = alpha.constScanLine(y);
        auto* out = reinterpret_cast<QRgb*>(shadow.scanLine(y));
        for (int x = 0; x < w; ++x) {
            // Coverage scales the colour's own alpha: 85 at an alpha of 150 gives 50.
            out[x] =
                qRgba(colour.red(), colour.green(), colour.blue(), in[x] * colour.alpha() / 255);
        }
    }
    return shadow.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

} // namespace artwork::SoftShadow
