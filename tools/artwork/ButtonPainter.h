#pragma once

#include <QImage>
#include <QString>

namespace artwork::ButtonPainter {

enum class State { Idle, Over, Pressed };

// 109 x 36 pill on its key colour. Rim pixels are blended with the card navy,
// not with the key, because the window drops only pixels exactly equal to
// the key and anything else would leave a pink fringe on the card.
QImage pill(const QString& label, State state);

// 29 x 29, opaque on the card navy.
QImage closer(bool over);

// 48 x 12, opaque on the card navy.
QImage arrow(bool pointsRight);

// 9 x 5 downward triangle on transparency: the glyph of the flat drop-down
// lists' button, drawn in the ink of their text.
QImage dropDownGlyph();

} // namespace artwork::ButtonPainter
