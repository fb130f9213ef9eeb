/*
 * Loads the whole file once and works out the header fields, palette and row layout in the
 * constructor, which throws if the headers or pixel rows do not fit in the file. Pixel lookups
 * then turn coordinates into a byte position through rowOffset(). A 24-bit pixel is read directly;
 * any other depth goes through index() and the palette, and so works for 1-bit files only.
 */
#include "tests/resources/BmpFile.h"

#include <ostream>
#include <stdexcept>

#include "tests/resources/ResourceFiles.h"

namespace resources_test {

namespace {

constexpr std::size_t kFileHeaderSize = 14;
constexpr std::size_t kPaletteEntrySize = 4;

} // namespace

std::ostream& operator<<(std::ostream& os, const Rgb& colour) {
    return os << "(" << int{colour.r} << ", " << int{colour.g} << ", " << int{colour.b} << ")";
}

BmpFile::BmpFile(const std::filesystem::path& path)
    : m_bytes(readBytes(path)) {
    if (m_bytes.size() < kFileHeaderSize + 40 || m_bytes[0] != 'B' || m_bytes[1] != 'M') {
        throw std::runtime_error("not a bitmap: " + path.string());
    }
    m_pixelOffset = readU32(m_bytes, 10);
    m_infoHeaderSize = readU32(m_bytes, 14);
    m_width = static_cast<std::int32_t>(readU32(m_bytes, 18));
    const auto rawHeight = static_cast<std::int32_t>(readU32(m_bytes, 22));
    // The sign of the stored height gives the row order: positive means the bottom row comes
    // first, negative the top row.
    m_bottomUp = rawHeight > 0;
    m_height = m_bottomUp ? rawHeight : -rawHeight;
    m_bitCount = readU16(m_bytes, 28);
    m_compression = readU32(m_bytes, 30);
    std::uint32_t colours = readU32(m_bytes, 46);
    // A count of 0 stands for a full palette at these depths, so a 1-bit file gets 2 entries.
    if (colours == 0 && m_bitCount <= 8) {
        colours = 1U << m_bitCount;
    }
    const std::size_t paletteStart = kFileHeaderSize + m_infoHeaderSize;
    for (std::uint32_t i = 0; i < colours; ++i) {
        const std::size_t at = paletteStart + i * kPaletteEntrySize;
        // Entries are stored as blue, green, red and a fourth byte that is skipped.
        m_palette.push_back({m_bytes.at(at + 2), m_bytes.at(at + 1), m_bytes.at(at)});
    }
    // Rows are padded to a multiple of 4 bytes: 10 pixels of 24 bits need 30 bytes and occupy 32.
    m_rowSize =
        (static_cast<std::size_t>(m_width) * static_cast<std::size_t>(m_bitCount) + 31) / 32 * 4;
    if (m_pixelOffset + m_rowSize * static_cast<std::size_t>(m_height) > m_bytes.size()) {
        throw std::runtime_error("truncated bitmap: " + path.string());
    }
}

std::size_t BmpFile::rowOffset(int y) const {
    const int storedRow = m_bottomUp ? m_height - 1 - y : y;
    return m_pixelOffset + m_rowSize * static_cast<std::size_t>(storedRow);
}

Rgb BmpFile::pixel(int x, int y) const {
    if (m_bitCount == 24) {
        const std::size_t at = rowOffset(y) + static_cast<std::size_t>(x) * 3;
        return {m_bytes.at(at + 2), m_bytes.at(at + 1), m_bytes.at(at)};
    }
    return m_palette.at(static_cast<std::size_t>(index(x, y)));
}

int BmpFile::index(int x, int y) const {
    if (m_bitCount != 1) {
        throw std::logic_error("index() reads 1-bit bitmaps only");
    }
    const std::uint8_t byte = m_bytes.at(rowOffset(y) + static_cast<std::size_t>(x) / 8);
    // The leftmost pixel is the highest bit: x = 10 reads bit 5 of the row's second byte.
    return (byte >> (7 - x % 8)) & 1;
}

} // namespace resources_test
