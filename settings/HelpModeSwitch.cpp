/*
 * Searches an upper-cased copy of the argument, so "/Help" is compared as "/HELP" and the caller's
 * string stays unchanged.
 */
#include "settings/HelpModeSwitch.h"

#include <QString>

using namespace Qt::Literals::StringLiterals;

namespace settings {

bool HelpModeFromArgument(const QString& firstArgument) {
    QString upper = firstArgument;
    for (QChar& c : upper) {
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - u'a' + u'A');
    }
    return upper.contains(u"HELP"_s);
}

} // namespace settings
