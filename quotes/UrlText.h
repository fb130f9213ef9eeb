#pragma once

#include <string>
#include <string_view>

namespace quotes {

// What separates a URL's scheme from its authority.
inline constexpr std::string_view kAuthorityMark = "://";

// The URL with any user name and password removed (what stands before an
// "@" in the authority), for error texts and logs. Other texts come back
// unchanged.
std::string UrlWithoutUserInfo(std::string_view url);

// The same for a URL that did not parse: it may hold a password with a "/"
// in it, which would end the authority early, so everything up to its last
// "@" goes.
std::string UnparsedUrlWithoutUserInfo(std::string_view url);

} // namespace quotes
