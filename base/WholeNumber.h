#pragma once

#include <charconv>
#include <optional>
#include <string_view>
#include <system_error>
#include <type_traits>

namespace base {

// The text as a whole decimal number from least to most: all of it digits,
// a minus sign first only where least is negative, nothing before or after.
template <typename Number>
std::optional<Number> WholeNumber(std::string_view text, Number least, Number most) {
    static_assert(std::is_integral_v<Number>);
    Number value{};
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || stop != end || value < least || value > most) {
        return std::nullopt;
    }
    return value;
}

} // namespace base
