#pragma once

#include <cstddef>
#include <string_view>

namespace base {

// One character of UTF-8 text.
struct Utf8Char {
    char32_t code = 0;
    // 0 where the bytes at the place are not a well-formed sequence.
    std::size_t length = 0;
};

// The character at `at` when its sequence is well-formed: complete, in its
// shortest form, no surrogate, at most U+10FFFF.
Utf8Char DecodeUtf8At(std::string_view text, std::size_t at);

} // namespace base
