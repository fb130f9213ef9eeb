#pragma once

#include <QImage>
#include <QString>

namespace artwork::JpegWriter {

// Baseline JFIF, three components, every sampling factor 1 (no chroma
// subsampling: the thin white lines and text on navy stay crisp).
void write(const QImage& image, const QString& path, int quality);

} // namespace artwork::JpegWriter
