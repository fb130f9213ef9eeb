#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quotes::test {

// The home-made hash that once keyed the tables of ids and namespace URIs.
// Its key is XORed in twice and cancels in the first 8-byte block, so texts
// of 9 to 15 bytes can be chosen to collide under every key. Kept here only
// to choose such texts and to show that they do collide.
std::uint64_t FormerKeyedHash(std::string_view text, std::uint64_t key);

// `count` distinct 15-byte texts (any bytes) on which FormerKeyedHash agrees
// whatever its key.
std::vector<std::string> CollidingKeys(std::size_t count);

// `count` distinct random texts of the same length, from a fixed seed.
std::vector<std::string> RandomKeys(std::size_t count);

} // namespace quotes::test
