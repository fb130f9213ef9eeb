/*
 * Finds pictures in the folder CC_RESOURCES_DIR names at compile time, loads files whole and
 * decodes little-endian numbers from their bytes.
 */
#include "tests/resources/ResourceFiles.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace resources_test {

std::filesystem::path resourcePath(const std::string& name) {
    return std::filesystem::path(CC_RESOURCES_DIR) / name;
}

std::vector<std::uint8_t> readBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot open " + path.string());
    }
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The bytes 34 12 (hex) give 0x1234. at() throws std::out_of_range when a truncated file ends too
// early.
std::uint16_t readU16(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    return static_cast<std::uint16_t>(bytes.at(at) | (bytes.at(at + 1) << 8));
}

std::uint32_t readU32(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    return static_cast<std::uint32_t>(readU16(bytes, at)) |
           (static_cast<std::uint32_t>(readU16(bytes, at + 2)) << 16);
}

} // namespace resources_test
