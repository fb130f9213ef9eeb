#pragma once

#include <string>
#include <string_view>

// Case rules of protocol texts (HTTP header names, URL schemes, XML names
// that match in any case): ASCII letters only, whatever the locale.
namespace quotes::ascii {

std::string ToLower(std::string_view text);
bool EqualsIgnoringCase(std::string_view a, std::string_view b);
bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix);

} // namespace quotes::ascii
