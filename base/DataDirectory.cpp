/*
 * Returns the environment's override unchanged, or else resolves the running program's link in
 * /proc and joins the configured relative path to its folder.
 */
#include "base/DataDirectory.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "BuildSettings.h"

namespace base {

namespace {

constexpr const char* kDataDirectoryVariable = "CURRENCY_CONVERTER_DATA_DIR";

} // namespace

std::string DataDirectory() {
    const char* overridden = std::getenv(kDataDirectoryVariable);
    if (overridden != nullptr && *overridden != '\0') {
        return overridden;
    }
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error || !program.is_absolute()) {
        return {};
    }
    // Normalising is purely textual: /opt/x/bin with ../share/currency-converter becomes
    // /opt/x/share/currency-converter.
    return (program.parent_path() / product::kDataDirFromProgram).lexically_normal().string();
}

} // namespace base
