#pragma once

#include <QImage>
#include <QString>

namespace artwork::IconWriter {

// A Windows icon with two 32 x 32 entries of the same picture: 16 colours
// (4 bits, for shells that pick the classic entry) and 32-bit with alpha.
void write(const QImage& icon, const QString& path);

} // namespace artwork::IconWriter
