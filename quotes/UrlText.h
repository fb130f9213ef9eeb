#pragma once

#include <string>
#include <string_view>

namespace quotes {

// The URL with any user name and password removed (what stands before an
// "@" in the authority), for error texts and logs. Other texts come back
// unchanged.
std::string UrlWithoutUserInfo(std::string_view url);

} // namespace quotes
