#pragma once

#include <QByteArray>
#include <QtGlobal>

namespace uitest {

// Runs the program under the given locale, whatever the user's: the window
// reads its decimal separator from the locale when QApplication starts, so
// this must run before it, as a static initialiser does. Tests that spell
// numbers with "." pin "C.UTF-8"; the "," cases pin a locale of their own.
inline bool PinLocale(const char* name) {
    qputenv("LC_ALL", name);
    return true;
}

} // namespace uitest
