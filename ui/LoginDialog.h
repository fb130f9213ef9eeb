#pragma once

#include <optional>

#include "quotes/HttpTransport.h"

class QWidget;

namespace ui {

// Asks for a user name and password when the quote server (401) or a proxy
// (407) wants them, naming the one that asks and warning when the password
// would travel to it unencrypted. Returns nothing when the user cancels. The
// password lives only in the returned value: nothing here keeps, logs or
// shows it.
std::optional<quotes::Credentials> AskForCredentials(const quotes::AuthChallenge& challenge,
                                                     QWidget* parent);

} // namespace ui
