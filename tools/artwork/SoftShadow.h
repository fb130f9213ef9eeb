#pragma once

#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QSize>

namespace artwork::SoftShadow {

// The shape's shadow: filled, moved by the offset and blurred (three box
// passes approximate a Gaussian), in a premultiplied ARGB image of the size.
QImage render(const QPainterPath& shape, QSize size, QPointF offset, int blurRadius,
              const QColor& colour);

} // namespace artwork::SoftShadow
