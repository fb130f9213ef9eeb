#pragma once

#include <QImage>
#include <QString>

namespace artwork::ButtonPainter {

enum class State { Idle, Over, Pressed };

// Every picture takes a scale: 2 draws the same geometry at twice the size,
// for screens of a device pixel ratio of 2. The sizes below are at scale 1.

// 109 x 36 pill on its key colour. Rim pixels are blended with the card navy,
// not with the key, because the window drops only pixels exactly equal to
// the key and anything else would leave a pink fringe on the card.
QImage pill(const QString& label, State state, int scale = 1);

// 29 x 29, opaque on the card navy.
QImage closer(bool over, int scale = 1);

// 48 x 12, opaque on the card navy.
QImage arrow(bool pointsRight, int scale = 1);

// 9 x 5 downward triangle on transparency: the glyph of the flat drop-down
// lists' button, drawn in the ink of their text.
QImage dropDownGlyph(int scale = 1);

} // namespace artwork::ButtonPainter
