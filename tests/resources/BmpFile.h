#pragma once

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <vector>

namespace resources_test {

struct Rgb {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;

    bool operator==(const Rgb&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Rgb& colour);

// A Windows bitmap read byte by byte, so the tests see the stored header
// fields (bit depth, direction, palette) and not a decoder's reading of them.
class BmpFile {
public:
    explicit BmpFile(const std::filesystem::path& path);

    int width() const { return m_width; }
    int height() const { return m_height; }
    int bitCount() const { return m_bitCount; }
    std::uint32_t compression() const { return m_compression; }
    std::uint32_t infoHeaderSize() const { return m_infoHeaderSize; }
    bool isBottomUp() const { return m_bottomUp; }
    const std::vector<Rgb>& palette() const { return m_palette; }

    // Pixel (x, y) with y counted from the top, as the window places it.
    Rgb pixel(int x, int y) const;
    // Palette index of a pixel of a 1-bit bitmap.
    int index(int x, int y) const;

private:
    std::size_t rowOffset(int y) const;

    std::vector<std::uint8_t> m_bytes;
    int m_width = 0;
    int m_height = 0;
    int m_bitCount = 0;
    std::uint32_t m_compression = 0;
    std::uint32_t m_infoHeaderSize = 0;
    bool m_bottomUp = true;
    std::size_t m_pixelOffset = 0;
    std::size_t m_rowSize = 0;
    std::vector<Rgb> m_palette;
};

} // namespace resources_test
