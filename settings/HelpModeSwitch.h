#pragma once

class QString;

namespace settings {

// Help mode is on when the first command-line argument, with the ASCII
// letters a to z upper-cased and every other character left as it is,
// contains "HELP". A missing argument counts as empty.
bool HelpModeFromArgument(const QString& firstArgument);

} // namespace settings
