/*
 * Checks the icon file from its raw bytes, without an image decoder. The fixture loads the file
 * and its directory afresh for each test, and readPixel() follows an entry's offset to the image
 * and works out a pixel's colour and mask bit. The first test confirms the 32 by 32 size and
 * 40-byte header that readPixel() takes for granted; the second judges the picture by its corners,
 * its rim and its share of navy and white pixels.
 */
#include <cstdint>
#include <ostream>
#include <vector>

#include <gtest/gtest.h>

#include "tests/resources/ResourceFiles.h"

namespace {

using resources_test::readBytes;
using resources_test::readU16;
using resources_test::readU32;
using resources_test::resourcePath;

constexpr std::size_t kDirectorySize = 6;
constexpr std::size_t kEntrySize = 16;
constexpr std::uint16_t kIconType = 1;
constexpr int kIconSize = 32;
constexpr std::uint32_t kInfoHeaderSize = 40;

// One directory record. The offset counts from the start of the file, and bitCount is what the
// directory states, which the first test compares with the image's own header.
struct IconEntry {
    int width;
    int height;
    int colourCount;
    int bitCount;
    std::uint32_t size;
    std::uint32_t offset;
};

std::vector<IconEntry> readDirectory(const std::vector<std::uint8_t>& bytes) {
    std::vector<IconEntry> entries;
    const int count = readU16(bytes, 4);
    for (int i = 0; i < count; ++i) {
        const std::size_t at = kDirectorySize + kEntrySize * static_cast<std::size_t>(i);
        // A single byte cannot hold 256, so a stored width or height of 0 stands for it.
        entries.push_back({bytes.at(at) == 0 ? 256 : bytes.at(at),
                           bytes.at(at + 1) == 0 ? 256 : bytes.at(at + 1), bytes.at(at + 2),
                           readU16(bytes, at + 6), readU32(bytes, at + 8),
                           readU32(bytes, at + 12)});
    }
    return entries;
}

// Reads pixel (x, y) of an icon image, counted from the top: its colour as
// 0xAARRGGBB (alpha from the 32-bit data, or 0xFF) and its transparency bit.
struct IconPixel {
    std::uint32_t argb;
    // True where the mask bit is 1, which leaves the pixel out of the picture.
    bool masked;
};

// An image is a header, a palette, the colour rows and the mask rows, and each start is computed
// from the part before. With 4 bits per pixel the palette takes 16 * 4 = 64 bytes, so the colour
// rows begin 104 bytes after the header's start; 32 rows of 16 bytes follow, which puts the mask
// at 616. Both x and y must lie in 0 to 31.
IconPixel readPixel(const std::vector<std::uint8_t>& bytes, const IconEntry& entry, int x, int y) {
    const std::size_t header = entry.offset;
    const int bitCount = readU16(bytes, header + 14);
    // A 32-bit image has no palette, so its colour rows follow the header directly.
    const std::size_t colours = bitCount <= 8 ? (std::size_t{1} << bitCount) : 0;
    const std::size_t palette = header + kInfoHeaderSize;
    const std::size_t pixels = palette + colours * 4;
    const std::size_t rowSize = (static_cast<std::size_t>(kIconSize * bitCount) + 31) / 32 * 4;
    const std::size_t maskStart = pixels + rowSize * kIconSize;
    const std::size_t maskRowSize = (kIconSize + 31) / 32 * 4;
    // Colour and mask rows are both stored bottom row first: y = 0 is stored row 31.
    const auto storedRow = static_cast<std::size_t>(kIconSize - 1 - y);
    const auto column = static_cast<std::size_t>(x);

    std::uint32_t argb = 0;
    if (bitCount == 32) {
        const std::size_t at = pixels + storedRow * rowSize + column * 4;
        // The bytes lie in the order blue, green, red, alpha, so the last one becomes the top
        // byte.
        argb = static_cast<std::uint32_t>(bytes.at(at + 3)) << 24 |
               static_cast<std::uint32_t>(bytes.at(at + 2)) << 16 |
               static_cast<std::uint32_t>(bytes.at(at + 1)) << 8 | bytes.at(at);
    } else {
        // Several pixels share a byte, the leftmost in the high bits. With 4 bits, x = 4 gives
        // byte 2 and shift 4, the high half; x = 5 gives byte 2 and shift 0, the low half.
        const std::size_t at = pixels + storedRow * rowSize + column * bitCount / 8;
        const int shift = 8 - bitCount - static_cast<int>(column * bitCount % 8);
        const std::size_t index = (bytes.at(at) >> shift) & ((1U << bitCount) - 1);
        const std::size_t entryAt = palette + index * 4;
        // Palette colours carry no alpha here, so they are made opaque and the mask alone tells
        // what is transparent.
        argb = 0xFF000000U | static_cast<std::uint32_t>(bytes.at(entryAt + 2)) << 16 |
               static_cast<std::uint32_t>(bytes.at(entryAt + 1)) << 8 | bytes.at(entryAt);
    }
    const std::uint8_t maskByte = bytes.at(maskStart + storedRow * maskRowSize + column / 8);
    return {argb, ((maskByte >> (7 - x % 8)) & 1) != 0};
}

// Blue must lead red by more than 40 and yet stay dark: (0, 0, 128) passes, while the bright (0,
// 0, 255) fails. Alpha is ignored.
bool isNavyish(std::uint32_t argb) {
    const int r = (argb >> 16) & 0xFF;
    const int g = (argb >> 8) & 0xFF;
    const int b = argb & 0xFF;
    return b > r + 40 && b < 140 && g < 90;
}

bool isWhitish(std::uint32_t argb) {
    return ((argb >> 16) & 0xFF) > 220 && ((argb >> 8) & 0xFF) > 220 && (argb & 0xFF) > 220;
}

class IconTest : public testing::Test {
protected:
    // Must stay declared before m_entries, whose initialiser reads these bytes.
    std::vector<std::uint8_t> m_bytes = readBytes(resourcePath("mainicon.ico"));
    std::vector<IconEntry> m_entries = readDirectory(m_bytes);
};

TEST_F(IconTest, IsAnIconWithA32By32ClassicAndATrueColourEntry) {
    EXPECT_EQ(readU16(m_bytes, 0), 0);
    EXPECT_EQ(readU16(m_bytes, 2), kIconType);
    // Fatal, because the next checks index both entries directly.
    ASSERT_EQ(m_entries.size(), 2U);
    EXPECT_EQ(m_entries[0].bitCount, 4);
    EXPECT_EQ(m_entries[0].colourCount, 16);
    EXPECT_EQ(m_entries[1].bitCount, 32);
    for (const IconEntry& entry : m_entries) {
        EXPECT_EQ(entry.width, kIconSize);
        EXPECT_EQ(entry.height, kIconSize);
        // Fatal as well, since the header reads below rely on the image lying within the file.
        ASSERT_LE(entry.offset + entry.size, m_bytes.size());
        EXPECT_EQ(readU32(m_bytes, entry.offset), kInfoHeaderSize);
        EXPECT_EQ(readU32(m_bytes, entry.offset + 4), static_cast<std::uint32_t>(kIconSize));
        // Colour rows and transparency rows together: twice the height.
        EXPECT_EQ(readU32(m_bytes, entry.offset + 8), static_cast<std::uint32_t>(2 * kIconSize));
        EXPECT_EQ(readU16(m_bytes, entry.offset + 14), entry.bitCount);
    }
}

TEST_F(IconTest, EachEntryShowsTheNavyRingOnATransparentGround) {
    for (const IconEntry& entry : m_entries) {
        SCOPED_TRACE(entry.bitCount);
        for (const auto& [x, y] : {std::pair{0, 0}, {31, 0}, {0, 31}, {31, 31}}) {
            const IconPixel corner = readPixel(m_bytes, entry, x, y);
            EXPECT_TRUE(corner.masked) << x << ", " << y;
            if (entry.bitCount == 32) {
                // The 32-bit image states transparency twice, in its alpha and in its mask, and
                // both must hide the corner.
                EXPECT_EQ(corner.argb >> 24, 0U) << x << ", " << y;
            }
        }
        int navy = 0;
        int white = 0;
        for (int y = 0; y < kIconSize; ++y) {
            for (int x = 0; x < kIconSize; ++x) {
                const IconPixel p = readPixel(m_bytes, entry, x, y);
                // Colours under the mask are not shown, so they must not count towards either
                // share.
                if (p.masked) {
                    continue;
                }
                navy += isNavyish(p.argb) ? 1 : 0;
                white += isWhitish(p.argb) ? 1 : 0;
            }
        }
        constexpr int kMinimumShare = 100; // of 1024 pixels
        EXPECT_GE(navy, kMinimumShare);
        EXPECT_GE(white, kMinimumShare);
        // The disc's rim at the middle of the left edge is navy and shown.
        const IconPixel rim = readPixel(m_bytes, entry, 1, kIconSize / 2);
        EXPECT_FALSE(rim.masked);
        EXPECT_TRUE(isNavyish(rim.argb));
    }
}

} // namespace
