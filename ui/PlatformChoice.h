#pragma once

#include <functional>

// In a Wayland session (WAYLAND_DISPLAY set, or XDG_SESSION_TYPE=wayland)
// with the X11 bridge at hand (DISPLAY set), the window runs on the bridge,
// the xcb platform: there it keeps its design position and the help
// character walks, where Wayland lets no program place its windows. A
// platform that the user names, through QT_QPA_PLATFORM or a -platform
// argument, wins; without the bridge Qt's own choice stands. Empty variables
// count as unset; environment returns null for an unset one.
namespace ui {

bool PrefersX11Bridge(const std::function<const char*(const char*)>& environment, int argc,
                      const char* const* argv);

} // namespace ui
