/*
 * Rasterises a path once into an 8-bit coverage image, white on black, which both queries then
 * read.
 */
#include "tools/artwork/ShapeMask.h"

#include <QPainter>

namespace artwork {

namespace {

constexpr int kFullCoverage = 255;
// The first whole value above half of 255.
constexpr int kInsideThreshold = 128;

} // namespace

ShapeMask::ShapeMask(const QPainterPath& shape, QSize size)
    : m_coverage(size, QImage::Format_Grayscale8) {
    m_coverage.fill(0);
    QPainter painter(&m_coverage);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(shape, QColor(kFullCoverage, kFullCoverage, kFullCoverage));
}

int ShapeMask::coverage(int x, int y) const {
    // Coordinates are not range-checked; callers keep them within size().
    return m_coverage.constScanLine(y)[x];
}

bool ShapeMask::isInside(int x, int y) const {
    return coverage(x, y) >= kInsideThreshold;
}

} // namespace artwork
