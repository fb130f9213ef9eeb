#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace quotes {

// A hash of text from outside, keyed with a secret drawn once per process:
// without the key an answer cannot pick names or ids that all collide, which
// would make the hash tables that hold them quadratic.
std::uint64_t KeyedHash(std::string_view text) noexcept;

struct KeyedStringHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const noexcept {
        return static_cast<std::size_t>(KeyedHash(text));
    }
};

} // namespace quotes
