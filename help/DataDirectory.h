#pragma once

#include <QString>

namespace help {

// The program's data directory (base::DataDirectory), where the help
// script finds its character folder: CURRENCY_CONVERTER_DATA_DIR when set and
// not empty, else share/currency-converter beside the program's bin folder.
QString DataDirectory();

} // namespace help
