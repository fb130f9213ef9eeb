/*
 * Weighs the environment first and then the arguments, and returns false at the first reason
 * against the bridge.
 */
#include "ui/PlatformChoice.h"

#include <string_view>

namespace ui {

bool PrefersX11Bridge(const std::function<const char*(const char*)>& environment, int argc,
                      const char* const* argv) {
    const auto value = [&](const char* name) {
        const char* text = environment(name);
        // A string_view must not be built from null.
        return std::string_view(text != nullptr ? text : "");
    };
    const bool wayland =
        !value("WAYLAND_DISPLAY").empty() || value("XDG_SESSION_TYPE") == "wayland";
    if (!wayland || value("DISPLAY").empty() || !value("QT_QPA_PLATFORM").empty())
        return false;
    // Index 0 is the program name, so an argc of 0 or 1 skips the loop.
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument(argv[i]);
        if (argument == "-platform" || argument == "--platform")
            return false;
    }
    return true;
}

} // namespace ui
