#pragma once

#include <QString>

#include "ui/PictureControl.h"

namespace ui {

// The embedded pictures drawn at twice the size for screens of a device pixel
// ratio of 2, stored beside the pictures under Qt's "@2x" names.
namespace HighDensityPictures {

// "swap_up.bmp" -> "swap_up@2x.bmp", "SPLASH" -> "SPLASH@2x".
QString Name(const QString& file);

// Loads the twice-size picture of the embedded picture at path (":/..."),
// or is empty when there is none, as for the masks.
PictureControl::HighDensityLoader ImageLoader(const QString& path);

// Decodes the twice-size picture of the embedded JPEG ":/<name>" with
// LoadJpegResource. It runs while painting, where nothing may throw: a
// missing or broken picture gives a null image and the picture of ratio 1
// is drawn.
PictureControl::HighDensityLoader JpegLoader(const QString& name);

} // namespace HighDensityPictures

} // namespace ui
