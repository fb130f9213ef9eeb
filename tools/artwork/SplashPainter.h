#pragma once

#include <QImage>

namespace artwork::SplashPainter {

// The 800 x 600 background: the converter card with the bull tile and the
// rates panel on white. Pixels inside the expanded window never mix with the
// white surround, so the window's hard outline shows no light fringe.
QImage paint();

} // namespace artwork::SplashPainter
