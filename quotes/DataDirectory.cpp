/*
 * Finds the data directory, from an environment variable or else relative to the running program,
 * and the service description file, from a build setting or else inside that directory.
 */
#include "quotes/DataDirectory.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "BuildSettings.h"

namespace quotes {

namespace {

constexpr const char* kDataDirectoryVariable = "CURRENCY_CONVERTER_DATA_DIR";
constexpr const char* kServiceDescriptionFile = "mnPrices.wsdl";

} // namespace

std::string DataDirectory() {
    const char* overridden = std::getenv(kDataDirectoryVariable);
    if (overridden != nullptr && *overridden != '\0') {
        return overridden;
    }
    std::error_code error;
    // This link names the running program's file, so the result does not depend on the working
    // directory.
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error || !program.is_absolute()) {
        return {};
    }
    return (program.parent_path() / product::kDataDirFromProgram).lexically_normal().string();
}

std::string DefaultServiceDescription() {
    if (*product::kDefaultServiceDescription != '\0') {
        return product::kDefaultServiceDescription;
    }
    const std::string directory = DataDirectory();
    // Without this test the path would be a bare file name, looked up in the working directory.
    if (directory.empty()) {
        return {};
    }
    return (std::filesystem::path(directory) / kServiceDescriptionFile).string();
}

} // namespace quotes
