#include "help/DataDirectory.h"

#include "BuildSettings.h"

namespace help {

QString DataDirectory() {
    const QString overridden = qEnvironmentVariable("CURRENCY_CONVERTER_DATA_DIR");
    return overridden.isEmpty() ? QString::fromUtf8(settings::kDataDir) : overridden;
}

} // namespace help
