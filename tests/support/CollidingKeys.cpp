#include "tests/support/CollidingKeys.h"

#include <cstring>
#include <random>
#include <set>

namespace quotes::test {

namespace {

constexpr std::uint64_t kOddMultiplier = 0x9E3779B97F4A7C15ULL;
constexpr std::uint64_t kSecondMultiplier = 0xBF58476D1CE4E5B9ULL;
constexpr std::size_t kLength = 15;
// What every chosen text hashes to before the key is mixed in.
constexpr std::uint64_t kTarget = 0x5A5A5A5A5A5A5A5AULL;

__extension__ typedef unsigned __int128 Product;

std::uint64_t Fold(std::uint64_t a, std::uint64_t b) {
    const Product product = static_cast<Product>(a) * b;
    return static_cast<std::uint64_t>(product >> 64) ^ static_cast<std::uint64_t>(product);
}

} // namespace

std::uint64_t FormerKeyedHash(std::string_view text, std::uint64_t key) {
    std::uint64_t state = key ^ (text.size() * kOddMultiplier);
    std::size_t at = 0;
    for (; at + 8 <= text.size(); at += 8) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + at, 8);
        state = Fold(state ^ word ^ key, kSecondMultiplier);
    }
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

// For a 15-byte text the first block's state is Fold(15 * multiplier ^ first
// word), free of the key, and the last 8 bytes overlap that word in one byte:
// the first 7 bytes are a counter, the 8th is searched for until it matches
// the overlap, and the last 7 make state ^ tail equal to the target.
std::vector<std::string> CollidingKeys(std::size_t count) {
    std::vector<std::string> keys;
    keys.reserve(count);
    for (std::uint64_t prefix = 0; keys.size() < count; ++prefix) {
        for (unsigned overlap = 0; overlap < 256; ++overlap) {
            const std::uint64_t word = prefix | (static_cast<std::uint64_t>(overlap) << 56);
            const std::uint64_t state = Fold(kLength * kOddMultiplier ^ word, kSecondMultiplier);
            const std::uint64_t tail = state ^ kTarget;
            if ((tail & 0xFFU) != overlap) {
                continue;
            }
            std::string key(kLength, '\0');
            std::memcpy(key.data(), &word, 8);
            std::memcpy(key.data() + kLength - 8, &tail, 8);
            keys.push_back(std::move(key));
            break;
        }
    }
    return keys;
}

std::vector<std::string> RandomKeys(std::size_t count) {
    std::mt19937_64 random(20261216);
    std::set<std::string> seen;
    std::vector<std::string> keys;
    keys.reserve(count);
    while (keys.size() < count) {
        std::string key(kLength, '\0');
        for (char& c : key) {
            c = static_cast<char>(random() & 0xFFU);
        }
        if (seen.insert(key).second) {
            keys.push_back(std::move(key));
        }
    }
    return keys;
}

} // namespace quotes::test
