/*
 * Builds the artwork's fonts with sizes in pixels, so text does not change with the screen's DPI.
 */
#include "tools/artwork/Fonts.h"

#include <QString>

using namespace Qt::StringLiterals;

namespace artwork::Fonts {

QFont sans(int pixelSize, QFont::Weight weight, bool italic) {
    QFont font(u"Liberation Sans"_s);
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    font.setItalic(italic);
    // Unhinted outlines keep their proportions when a picture is drawn larger.
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

QFont boardFace(int pixelSize) {
    QFont font(u"DejaVu Sans"_s);
    font.setPixelSize(pixelSize);
    return font;
}

} // namespace artwork::Fonts
