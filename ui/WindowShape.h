#pragma once

#include <QRegion>

class QImage;

namespace ui {

namespace WindowShape {

// The window outline cut from a mask picture whose top-left corner stands for
// the window's: row by row, every run of inside pixels (colour exactly black)
// without the run's last pixel. A one-pixel run adds nothing; everything right
// of or below the mask is outside.
QRegion RegionFromMask(const QImage& mask);

} // namespace WindowShape

} // namespace ui
