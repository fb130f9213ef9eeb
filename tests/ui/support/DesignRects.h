#pragma once

#include <QRect>
#include <QStringView>

// The rectangles of the window's named controls in window coordinates, as
// the design table gives them, written out once for every test of the
// window (not read from the form's own design, which the tests check).
// Pictures whose size follows their picture have the picture's size. An
// unknown name gives a null rectangle.
namespace uitest {

QRect DesignRect(QStringView name);

} // namespace uitest
