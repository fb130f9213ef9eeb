/*
 * Serialises one 32 x 32 picture twice into an ICO container held in a ByteSink. The directory
 * comes first and already states the size and offset of both entries, so the size functions must
 * agree exactly with what the entry writers emit later. Each entry is an info header, a palette in
 * the classic case, the colour rows from the bottom up and a one-bit mask. The file is opened only
 * once both entries are complete.
 */
#include "tools/artwork/IconWriter.h"

#include <array>
#include <cstdint>
#include <stdexcept>

#include "tools/artwork/ByteSink.h"
#include "tools/artwork/Palette.h"

namespace artwork::IconWriter {

namespace {

constexpr int kSize = 32;
constexpr std::uint32_t kInfoHeaderSize = 40;
constexpr std::uint32_t kDirectorySize = 6;
constexpr std::uint32_t kEntrySize = 16;
// Alpha from 128 up counts as opaque, both in the masks and in the choice of classic colours, so a
// pixel is never masked out in one and coloured in the other.
constexpr int kOpaqueAlpha = 128;
constexpr std::uint32_t kMaskRowSize = 4; // 32 one-bit pixels, already 4-byte aligned
constexpr std::uint32_t kClassicRowSize = kSize / 2;
constexpr std::uint32_t kTrueRowSize = kSize * 4;
constexpr int kClassicColours = 16;

// The 16 colours of the classic entry: the navy ramp of the ring mark plus
// the skin's accents.
std::array<QRgb, kClassicColours> classicPalette() {
    using namespace palette;
    // Linear blend from a to b, rounded to nearest by the added 0.5. Navy (0, 48, 96) with 0.2 of
    // white gives (51, 89, 128).
    const auto mix = [](const QColor& a, const QColor& b, double t) {
        return qRgb(static_cast<int>(a.red() + (b.red() - a.red()) * t + 0.5),
                    static_cast<int>(a.green() + (b.green() - a.green()) * t + 0.5),
                    static_cast<int>(a.blue() + (b.blue() - a.blue()) * t + 0.5));
    };
    // Black has to stay at index 0, because writeClassicEntry puts that index under masked pixels.
    return {qRgb(0, 0, 0),
            kWhite.rgb(),
            kNavy.rgb(),
            kNavyLight.rgb(),
            kNavyDeep.rgb(),
            kInk.rgb(),
            mix(kNavy, kWhite, 0.2),
            mix(kNavy, kWhite, 0.35),
            mix(kNavy, kWhite, 0.5),
            mix(kNavy, kWhite, 0.65),
            mix(kNavy, kWhite, 0.8),
            mix(kNavy, kWhite, 0.92),
            kGold.rgb(),
            kGoldLight.rgb(),
            kGoldDark.rgb(),
            kSteel.rgb()};
}

// Smallest squared RGB distance wins; on a tie the lower index is kept. The negative start value
// makes the first colour a candidate whatever its distance.
int nearestIndex(const std::array<QRgb, kClassicColours>& colours, QRgb pixel) {
    int best = 0;
    int bestDistance = -1;
    for (int i = 0; i < kClassicColours; ++i) {
        const int dr = qRed(colours[static_cast<std::size_t>(i)]) - qRed(pixel);
        const int dg = qGreen(colours[static_cast<std::size_t>(i)]) - qGreen(pixel);
        const int db = qBlue(colours[static_cast<std::size_t>(i)]) - qBlue(pixel);
        const int distance = dr * dr + dg * dg + db * db;
        if (bestDistance < 0 || distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    return best;
}

void writeInfoHeader(ByteSink& out, int bitsPerPixel, std::uint32_t imageSize,
                     std::uint32_t colours) {
    out.u32(kInfoHeaderSize);
    out.u32(kSize);
    out.u32(2 * kSize); // colour rows followed by the transparency mask rows
    out.u16(1);
    out.u16(static_cast<std::uint16_t>(bitsPerPixel));
    out.u32(0);
    out.u32(imageSize);
    out.u32(0);
    out.u32(0);
    out.u32(colours);
    out.u32(0);
}

void writeTransparencyMask(ByteSink& out, const QImage& icon) {
    // Rows run from the bottom up, like the colour rows before them.
    for (int y = kSize - 1; y >= 0; --y) {
        std::uint32_t bits = 0;
        for (int x = 0; x < kSize; ++x) {
            if (qAlpha(icon.pixel(x, y)) < kOpaqueAlpha) {
                // A set bit means transparent. The leftmost pixel takes bit 31 and the rightmost
                // bit 0.
                bits |= 1U << (kSize - 1 - x);
            }
        }
        // Written high byte first so that the leftmost eight pixels come first in the row; u32
        // would emit the bytes in the opposite order.
        out.u8(static_cast<std::uint8_t>(bits >> 24));
        out.u8(static_cast<std::uint8_t>(bits >> 16));
        out.u8(static_cast<std::uint8_t>(bits >> 8));
        out.u8(static_cast<std::uint8_t>(bits));
    }
}

// 40 header + 64 palette + (16 + 4) * 32 row bytes = 744. Any change to writeClassicEntry has to
// be matched here.
std::uint32_t classicEntrySize() {
    return kInfoHeaderSize + kClassicColours * 4 + (kClassicRowSize + kMaskRowSize) * kSize;
}

// 40 header + (128 + 4) * 32 row bytes = 4264, with no palette.
std::uint32_t trueColourEntrySize() {
    return kInfoHeaderSize + (kTrueRowSize + kMaskRowSize) * kSize;
}

// Semi-transparent rim pixels are flattened onto white: the classic entry
// has only an on/off mask, and light title bars were the common ground.
void writeClassicEntry(ByteSink& out, const QImage& icon) {
    const auto colours = classicPalette();
    writeInfoHeader(out, 4, (kClassicRowSize + kMaskRowSize) * kSize, kClassicColours);
    for (QRgb colour : colours) {
        out.u8(static_cast<std::uint8_t>(qBlue(colour)));
        out.u8(static_cast<std::uint8_t>(qGreen(colour)));
        out.u8(static_cast<std::uint8_t>(qRed(colour)));
        out.u8(0);
    }
    for (int y = kSize - 1; y >= 0; --y) {
        for (int x = 0; x < kSize; x += 2) {
            std::uint8_t byte = 0;
            for (int half = 0; half < 2; ++half) {
                const QRgb pixel = icon.pixel(x + half, y);
                const int alpha = qAlpha(pixel);
                // Masked pixels stay black, since Windows combines the colour with the background
                // by XOR there and black leaves the background unchanged.
                int index = 0;
                if (alpha >= kOpaqueAlpha) {
                    const auto flatten = [alpha](int channel) {
                        // Full alpha returns the channel unchanged; a black channel at alpha 128
                        // becomes 127.
                        return (channel * alpha + 255 * (255 - alpha)) / 255;
                    };
                    const QRgb flat =
                        qRgb(flatten(qRed(pixel)), flatten(qGreen(pixel)), flatten(qBlue(pixel)));
                    index = nearestIndex(colours, flat);
                }
                // Two pixels share a byte, the left one in the high four bits.
                byte = static_cast<std::uint8_t>(byte | (index << (half == 0 ? 4 : 0)));
            }
            out.u8(byte);
        }
    }
    writeTransparencyMask(out, icon);
}

void writeTrueColourEntry(ByteSink& out, const QImage& icon) {
    writeInfoHeader(out, 32, (kTrueRowSize + kMaskRowSize) * kSize, 0);
    for (int y = kSize - 1; y >= 0; --y) {
        for (int x = 0; x < kSize; ++x) {
            const QRgb pixel = icon.pixel(x, y);
            out.u8(static_cast<std::uint8_t>(qBlue(pixel)));
            out.u8(static_cast<std::uint8_t>(qGreen(pixel)));
            out.u8(static_cast<std::uint8_t>(qRed(pixel)));
            out.u8(static_cast<std::uint8_t>(qAlpha(pixel)));
        }
    }
    writeTransparencyMask(out, icon);
}

void writeEntry(ByteSink& out, int colourCount, int bitsPerPixel, std::uint32_t size,
                std::uint32_t offset) {
    out.u8(kSize);
    out.u8(kSize);
    out.u8(static_cast<std::uint8_t>(colourCount));
    out.u8(0);
    out.u16(1);
    out.u16(static_cast<std::uint16_t>(bitsPerPixel));
    out.u32(size);
    out.u32(offset);
}

} // namespace

void write(const QImage& icon, const QString& path) {
    // Header fields, row sizes and loops are all fixed to kSize, so another size is refused before
    // anything is written.
    if (icon.size() != QSize(kSize, kSize)) {
        throw std::invalid_argument("the icon must be 32 x 32");
    }
    // Straight (not premultiplied) alpha, as ICO stores it.
    const QImage argb = icon.convertToFormat(QImage::Format_ARGB32);
    constexpr int kEntries = 2;
    // The first entry starts at 6 + 2 * 16 = 38 and the second at 38 + 744 = 782. The entries must
    // be written in this same order below.
    const std::uint32_t classicOffset = kDirectorySize + kEntries * kEntrySize;
    const std::uint32_t trueOffset = classicOffset + classicEntrySize();

    ByteSink out;
    out.u16(0);
    out.u16(1); // icon resource
    out.u16(kEntries);
    writeEntry(out, kClassicColours, 4, classicEntrySize(), classicOffset);
    // A colour count of 0 says that the entry has no palette.
    writeEntry(out, 0, 32, trueColourEntrySize(), trueOffset);
    writeClassicEntry(out, argb);
    writeTrueColourEntry(out, argb);
    out.saveTo(path);
}

} // namespace artwork::IconWriter
