/*
 * Builds a whole bitmap in memory, headers first, then the palette if there is one, then the rows
 * from the bottom up, and saves it in one go. Both writers take the row size from paddedRowSize(),
 * as the headers do, so the sizes declared match the bytes that follow.
 */
#include "tools/artwork/BmpWriter.h"

#include <cstdint>

#include "tools/artwork/ByteSink.h"
#include "tools/artwork/ShapeMask.h"

namespace artwork::BmpWriter {

namespace {

constexpr std::uint32_t kFileHeaderSize = 14;
constexpr std::uint32_t kInfoHeaderSize = 40;
constexpr std::uint32_t kPixelsPerMetre = 3780; // 96 dpi
constexpr int kRowAlignment = 4;

// Rounds bits up to bytes, then bytes up to a multiple of 4. A row of 109 pixels at 24 bits needs
// 327 bytes and takes 328; 556 pixels at 1 bit need 70 and take 72.
std::uint32_t paddedRowSize(int width, int bitsPerPixel) {
    const int bits = width * bitsPerPixel;
    const int bytes = (bits + 7) / 8;
    return static_cast<std::uint32_t>((bytes + kRowAlignment - 1) / kRowAlignment * kRowAlignment);
}

void writeHeaders(ByteSink& out, int width, int height, int bitsPerPixel,
                  std::uint32_t paletteSize) {
    // A palette entry takes 4 bytes, so pixels start at byte 54 without a palette and at 62 with
    // the mask's two entries.
    const std::uint32_t pixelOffset = kFileHeaderSize + kInfoHeaderSize + paletteSize * 4;
    const std::uint32_t imageSize =
        paddedRowSize(width, bitsPerPixel) * static_cast<std::uint32_t>(height);
    out.u8('B');
    out.u8('M');
    out.u32(pixelOffset + imageSize);
    out.u32(0);
    out.u32(pixelOffset);
    out.u32(kInfoHeaderSize);
    out.u32(static_cast<std::uint32_t>(width));
    out.u32(static_cast<std::uint32_t>(height)); // positive: bottom-up
    out.u16(1);
    out.u16(static_cast<std::uint16_t>(bitsPerPixel));
    out.u32(0); // BI_RGB
    out.u32(imageSize);
    out.u32(kPixelsPerMetre);
    out.u32(kPixelsPerMetre);
    out.u32(paletteSize);
    out.u32(0);
}

} // namespace

void writeTrueColour(const QImage& image, const QString& path) {
    // RGB32 gives 4 bytes per pixel whatever the source format, which the cast to QRgb below
    // relies on.
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    ByteSink out;
    writeHeaders(out, rgb.width(), rgb.height(), 24, 0);
    const std::uint32_t rowSize = paddedRowSize(rgb.width(), 24);
    for (int y = rgb.height() - 1; y >= 0; --y) {
        const std::size_t rowStart = out.size();
        const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x) {
            // The format stores blue first.
            out.u8(static_cast<std::uint8_t>(qBlue(line[x])));
            out.u8(static_cast<std::uint8_t>(qGreen(line[x])));
            out.u8(static_cast<std::uint8_t>(qRed(line[x])));
        }
        // Padding counts from the row's own start, because the headers before it need not end on a
        // multiple of 4.
        out.padTo(rowStart + rowSize);
    }
    out.saveTo(path);
}

void writeMask(const ShapeMask& mask, const QString& path) {
    const QSize size = mask.size();
    ByteSink out;
    writeHeaders(out, size.width(), size.height(), 1, 2);
    out.u32(0x00000000); // entry 0: black
    out.u32(0x00FFFFFF); // entry 1: white
    const std::uint32_t rowSize = paddedRowSize(size.width(), 1);
    for (int y = size.height() - 1; y >= 0; --y) {
        const std::size_t rowStart = out.size();
        std::uint8_t byte = 0;
        for (int x = 0; x < size.width(); ++x) {
            // The leftmost pixel takes the highest bit: x = 0 goes to bit 7, x = 9 to bit 6 of the
            // second byte.
            const int bit = 7 - x % 8;
            if (!mask.isInside(x, y)) {
                byte = static_cast<std::uint8_t>(byte | (1U << bit));
            }
            // The last column also writes an unfinished byte. At width 556 it holds four pixels,
            // and its low four bits stay 0.
            if (bit == 0 || x == size.width() - 1) {
                out.u8(byte);
                byte = 0;
            }
        }
        out.padTo(rowStart + rowSize);
    }
    out.saveTo(path);
}

} // namespace artwork::BmpWriter
