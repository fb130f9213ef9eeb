#pragma once

#include <QColor>
#include <QImage>
#include <QPointF>

class QPainter;

namespace artwork::LogoMark {

// The maker's ring mark: a white ring around a white core, cut by a rising
// diagonal in the ground colour, with a gold point on the ring.
void paint(QPainter& painter, QPointF centre, qreal radius, const QColor& ground);

// The program icon: the mark on a navy disc, transparent around it.
QImage icon(int size);

} // namespace artwork::LogoMark
