/*
 * Builds the design's fonts through one helper that takes the families in order of preference.
 */
#include "ui/DesignFonts.h"

#include <QStringList>

using namespace Qt::Literals::StringLiterals;

namespace ui {

namespace DesignFonts {

namespace {

QFont Make(const QStringList& families, int pixelSize, bool bold) {
    QFont font;
    font.setFamilies(families);
    // Pixels, not points, keep the text size independent of the screen's DPI.
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    // Guides Qt's choice when neither family is found.
    font.setStyleHint(QFont::SansSerif);
    return font;
}

} // namespace

QFont Arial(int pixelSize, bool bold) {
    return Make({u"Arial"_s, u"Liberation Sans"_s}, pixelSize, bold);
}

QFont Verdana(int pixelSize) {
    return Make({u"Verdana"_s, u"DejaVu Sans"_s}, pixelSize, false);
}

QFont MsSansSerif(int pixelSize) {
    return Make({u"MS Sans Serif"_s, u"Liberation Sans"_s}, pixelSize, false);
}

} // namespace DesignFonts

} // namespace ui
