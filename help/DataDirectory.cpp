/*
 * Fetches the directory from the quotes code and converts it, reading the bytes as UTF-8.
 */
#include "help/DataDirectory.h"

#include "quotes/DataDirectory.h"

namespace help {

QString DataDirectory() {
    return QString::fromStdString(quotes::DataDirectory());
}

} // namespace help
