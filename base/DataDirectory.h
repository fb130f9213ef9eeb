#pragma once

#include <string>

namespace base {

// The programs' data directory (the help character, the service
// description): CURRENCY_CONVERTER_DATA_DIR when set and not empty, else the
// installed data folder found from the running program's own folder
// (bin/../share/currency-converter), so that an installed tree works
// wherever it was installed. Empty when the program's location cannot be
// read (no /proc): nothing is then looked for in the working directory.
std::string DataDirectory();

} // namespace base
