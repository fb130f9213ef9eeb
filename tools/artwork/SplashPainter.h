#pragma once

#include <QImage>

namespace artwork::SplashPainter {

// The 800 x 600 background: the converter card with the bull tile and the
// rates panel on white. Pixels inside the expanded window never mix with the
// white surround, so the window's hard outline shows no light fringe.
// Scale 2 draws it at 1600 x 1200 for screens of a device pixel ratio of 2;
// the window is still cut in its own pixels, so every pixel that lies in a
// pixel inside the window stays clear of the surround.
QImage paint(int scale = 1);

} // namespace artwork::SplashPainter
