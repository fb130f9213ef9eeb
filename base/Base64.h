#pragma once

#include <string>
#include <string_view>

namespace base {

// The bytes in Base64 (RFC 4648), padded with '=': the form of HTTP Basic
// credentials.
std::string Base64(std::string_view bytes);

} // namespace base
