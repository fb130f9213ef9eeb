#include "quotes/KeyedHash.h"

#include <cstring>
#include <random>

namespace quotes {

namespace {

constexpr std::uint64_t kOddMultiplier = 0x9E3779B97F4A7C15ULL;
constexpr std::uint64_t kSecondMultiplier = 0xBF58476D1CE4E5B9ULL;

// The high and low halves of the full product folded together: every input
// bit reaches every output bit in one step.
__extension__ typedef unsigned __int128 Product;

std::uint64_t Fold(std::uint64_t a, std::uint64_t b) noexcept {
    const Product product = static_cast<Product>(a) * b;
    return static_cast<std::uint64_t>(product >> 64) ^ static_cast<std::uint64_t>(product);
}

std::uint64_t ProcessKey() noexcept {
    static const std::uint64_t key = [] {
        std::random_device device;
        return (static_cast<std::uint64_t>(device()) << 32) ^ device();
    }();
    return key;
}

} // namespace

std::uint64_t KeyedHash(std::string_view text) noexcept {
    const std::uint64_t key = ProcessKey();
    std::uint64_t state = key ^ (text.size() * kOddMultiplier);
    std::size_t at = 0;
    for (; at + 8 <= text.size(); at += 8) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + at, 8);
        state = Fold(state ^ word ^ key, kSecondMultiplier);
    }
    // The last bytes in one load (overlapping the words before when the text
    // is long enough): a copy of a variable length would cost more than the
    // rest of the hash.
    std::uint64_t tail = 0;
    if (text.size() >= 8) {
        std::memcpy(&tail, text.data() + text.size() - 8, 8);
    } else {
        for (std::size_t i = 0; i < text.size(); ++i) {
            tail |= static_cast<std::uint64_t>(static_cast<unsigned char>(text[i])) << (8 * i);
        }
    }
    return Fold(state ^ tail ^ key, kOddMultiplier ^ key);
}

} // namespace quotes
