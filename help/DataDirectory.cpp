/*
 * Converts the base data directory, read as UTF-8, to a QString.
 */
#include "help/DataDirectory.h"

#include "base/DataDirectory.h"

namespace help {

QString DataDirectory() {
    return QString::fromStdString(base::DataDirectory());
}

} // namespace help
