#pragma once

#include <QString>

class QWidget;

namespace ui {

// The two message boxes of the program, both captioned with the application
// title (QApplication::applicationName()) and centred on the screen.
namespace MessageBoxes {

// The connection message: no icon, one OK button. A cause (the service's
// own word, see ConnectionCause) goes below the message in smaller plain
// text; an empty one shows the message alone.
void ShowConnectionMessage(const QString& cause = {});

// The default error box of an event handler: error icon, one OK button, the
// error's message completed by ErrorBoxText.
void ShowErrorBox(const QString& message);

// The message with a full stop added when it ends in a character that sorts
// after the full stop, as letters and digits do.
QString ErrorBoxText(const QString& message);

} // namespace MessageBoxes

} // namespace ui
