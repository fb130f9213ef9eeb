#pragma once

#include <QString>

namespace help {

// The program's data directory, which stands in for the platform's system
// directory of the help script: the environment variable
// CURRENCY_CONVERTER_DATA_DIR when set and not empty, else the directory
// fixed at build time (settings::kDataDir).
QString DataDirectory();

} // namespace help
