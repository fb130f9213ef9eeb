#pragma once

#include <QImage>
#include <QString>

namespace ui {

// Decodes the embedded JPEG resource ":/<name>" with libjpeg at full size
// into 24 bits per pixel (QImage::Format_RGB888). Qt's own JPEG reader is
// never used. Throws ResourceNotFoundError when there is no such resource and
// JpegError when libjpeg rejects the data.
QImage LoadJpegResource(const QString& name);

// Starts decoding ":/<name>" on another thread, so that it overlaps Qt's own
// start; the next LoadJpegResource of that name waits for it and returns its
// picture or raises its error. Called on the thread that will run Qt, before
// QApplication exists; the resource must already be registered.
void PrefetchJpegResource(const QString& name);

} // namespace ui
