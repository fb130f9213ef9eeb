#pragma once

#include <QImage>
#include <QPainterPath>
#include <QSize>

namespace artwork {

// A window shape rasterised once with anti-aliasing. The coverage blends the
// shape's rim into the white surround of the background; a pixel counts as
// inside the window when at least half of it is covered, so the mask and the
// picture come from the same edge.
class ShapeMask {
public:
    ShapeMask(const QPainterPath& shape, QSize size);

    QSize size() const { return m_coverage.size(); }
    int coverage(int x, int y) const;
    bool isInside(int x, int y) const;

private:
    QImage m_coverage;
};

} // namespace artwork
