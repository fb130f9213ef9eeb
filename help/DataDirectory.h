#pragma once

#include <QString>

namespace help {

// The program's data directory, where the help script finds the character
// file: the environment variable
// CURRENCY_CONVERTER_DATA_DIR when set and not empty, else the directory
// fixed at build time (settings::kDataDir).
QString DataDirectory();

} // namespace help
