#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace resources_test {

// A picture of the committed resources folder.
std::filesystem::path resourcePath(const std::string& name);

std::vector<std::uint8_t> readBytes(const std::filesystem::path& path);
std::uint16_t readU16(const std::vector<std::uint8_t>& bytes, std::size_t at);
std::uint32_t readU32(const std::vector<std::uint8_t>& bytes, std::size_t at);

} // namespace resources_test
