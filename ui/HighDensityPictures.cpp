/*
 * Builds the "@2x" name of a picture and wraps its loading in a callable, so that decoding waits
 * until the callable is run.
 */
#include "ui/HighDensityPictures.h"

#include <exception>

#include <QFileInfo>
#include <QImage>

#include "ui/JpegResource.h"

using namespace Qt::Literals::StringLiterals;

namespace ui {

namespace HighDensityPictures {

QString Name(const QString& file) {
    const qsizetype slash = file.lastIndexOf(u'/');
    const qsizetype dot = file.lastIndexOf(u'.');
    // A suffix needs a dot after the first character of the last path part: in ":/a.b/SPLASH" the
    // slash is at 5 and the dot at 3, so "@2x" goes to the end.
    if (dot <= slash + 1)
        return file + u"@2x"_s;
    return file.left(dot) + u"@2x"_s + file.mid(dot);
}

PictureControl::HighDensityLoader ImageLoader(const QString& path) {
    QString twice = Name(path);
    if (!QFileInfo::exists(twice))
        return {};
    return [twice] { return QImage(twice); };
}

PictureControl::HighDensityLoader JpegLoader(const QString& name) {
    return [twice = Name(name)]() -> QImage {
        try {
            return LoadJpegResource(twice);
        } catch (const std::exception&) {
            return {};
        }
    };
}

} // namespace HighDensityPictures

} // namespace ui
