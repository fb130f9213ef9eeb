#pragma once

#include <QImage>
#include <QString>

namespace artwork {

class ShapeMask;

// Writes Windows device-independent bitmaps with a BITMAPINFOHEADER,
// bottom-up, uncompressed, as the window's picture controls expect.
namespace BmpWriter {

// 24 bits per pixel; the image's alpha is ignored.
void writeTrueColour(const QImage& image, const QString& path);

// 1 bit per pixel with palette entry 0 black (inside) and 1 white (outside).
void writeMask(const ShapeMask& mask, const QString& path);

} // namespace BmpWriter

} // namespace artwork
