#pragma once

#include <QImage>

namespace artwork {

class ShapeMask;

// A stand-in for the running window, to judge the artwork: the background
// with the pictures and the controls at their places, cut to a window shape
// (each run of inside pixels without its last pixel) on a grey desktop.
namespace PreviewPainter {

QImage paint(const QImage& background, const ShapeMask& shape, bool expanded);

} // namespace PreviewPainter

} // namespace artwork
