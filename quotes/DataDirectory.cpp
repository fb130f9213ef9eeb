/*
 * Picks the service description's path: a non-empty build-time setting wins over the file in the
 * data directory.
 */
#include "quotes/DataDirectory.h"

#include <filesystem>

#include "BuildSettings.h"

namespace quotes {

namespace {

constexpr const char* kServiceDescriptionFile = "mnPrices.wsdl";

} // namespace

std::string DefaultServiceDescription() {
    if (*product::kDefaultServiceDescription != '\0') {
        return product::kDefaultServiceDescription;
    }
    const std::string directory = DataDirectory();
    // Joined to an empty directory, the file name would become a path relative to the working
    // directory.
    if (directory.empty()) {
        return {};
    }
    return (std::filesystem::path(directory) / kServiceDescriptionFile).string();
}

} // namespace quotes
