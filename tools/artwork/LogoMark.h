#pragma once

#include <QImage>
#include <QPointF>

class QPainter;

namespace artwork::LogoMark {

// The maker's ring mark: a white ring around a white core; the ring opens to
// the upper right, where a gold point sits in the opening.
void paint(QPainter& painter, QPointF centre, qreal radius);

// The program icon: the mark on a navy disc, transparent around it.
QImage icon(int size);

} // namespace artwork::LogoMark
