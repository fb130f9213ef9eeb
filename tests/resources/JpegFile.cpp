/*
 * Examines a JPEG in two passes over the same bytes. The first walks the header segments itself to
 * collect the frame markers; the second lets libjpeg read the header and decode the whole picture
 * to RGB. The results are kept in members, so no libjpeg state outlives the constructor. Malformed
 * segments and libjpeg errors both surface as std::runtime_error.
 */
#include "tests/resources/JpegFile.h"

#include <stdexcept>
#include <string>

#include <jpeglib.h>

#include "resources/JpegErrorManager.h"
#include "tests/resources/ResourceFiles.h"

namespace resources_test {

namespace {

constexpr int kMarkerPrefix = 0xFF;
constexpr int kStartOfImage = 0xD8;
constexpr int kStartOfScan = 0xDA;
constexpr int kFirstFrameMarker = 0xC0;
constexpr int kLastFrameMarker = 0xCF;
constexpr int kHuffmanTableMarker = 0xC4;
constexpr int kArithmeticTableMarker = 0xCC;
constexpr int kFirstRestartMarker = 0xD0;
constexpr int kLastRestartMarker = 0xD7;

// The frame markers in the header segments, up to the first scan.
std::vector<int> findFrameMarkers(const std::vector<std::uint8_t>& bytes) {
    std::vector<int> markers;
    if (bytes.size() < 2 || bytes[0] != kMarkerPrefix || bytes[1] != kStartOfImage) {
        throw std::runtime_error("no JPEG start-of-image marker");
    }
    std::size_t at = 2;
    // Marker and length need four bytes; if fewer remain before a scan is met, the markers found
    // so far are returned.
    while (at + 4 <= bytes.size()) {
        if (bytes[at] != kMarkerPrefix) {
            throw std::runtime_error("JPEG segment does not start with a marker");
        }
        const int marker = bytes[at + 1];
        if (marker == kStartOfScan) {
            break;
        }
        // The two table markers lie inside the frame range 0xC0 to 0xCF and have to be left out.
        const bool isFrame = marker >= kFirstFrameMarker && marker <= kLastFrameMarker &&
                             marker != kHuffmanTableMarker && marker != kArithmeticTableMarker;
        if (isFrame) {
            markers.push_back(marker);
        }
        // Restart markers stand alone, with no length field to skip by.
        if (marker >= kFirstRestartMarker && marker <= kLastRestartMarker) {
            at += 2;
            continue;
        }
        // The length is big-endian and counts its own two bytes but not the marker: 0x00 0x10
        // means 16, so the walk advances 18.
        const std::size_t length = (static_cast<std::size_t>(bytes[at + 2]) << 8) | bytes[at + 3];
        at += 2 + length;
    }
    return markers;
}

} // namespace

JpegFile::JpegFile(const std::filesystem::path& path) {
    const std::vector<std::uint8_t> bytes = readBytes(path);
    m_frameMarkers = findFrameMarkers(bytes);

    jpeg_decompress_struct info{};
    jpeg::ErrorManager errors{};
    info.err = errors.Attach();
    // Set before the first libjpeg call, so that an error in any of them can jump back here with a
    // nonzero value. Since info starts zeroed, destroying it works even if creation did not
    // finish.
    if (setjmp(errors.jump) != 0) {
        jpeg_destroy_decompress(&info);
        throw std::runtime_error(std::string("libjpeg: ") + errors.message);
    }
    jpeg_create_decompress(&info);
    // libjpeg reads straight from this buffer, so bytes must live until decoding ends.
    jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&info, TRUE);

    m_width = static_cast<int>(info.image_width);
    m_height = static_cast<int>(info.image_height);
    m_components = info.num_components;
    m_precision = info.data_precision;
    m_progressive = info.progressive_mode != FALSE;
    m_arithmetic = info.arith_code != FALSE;
    m_jfif = info.saw_JFIF_marker != FALSE;
    for (int c = 0; c < info.num_components; ++c) {
        m_sampling.push_back({info.comp_info[c].h_samp_factor, info.comp_info[c].v_samp_factor});
    }

    // Has to come after the header is read, which sets a default colour space, and before
    // decompression starts.
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    const std::size_t stride = static_cast<std::size_t>(info.output_width) * 3;
    m_pixels.resize(stride * info.output_height);
    while (info.output_scanline < info.output_height) {
        // libjpeg advances output_scanline as it delivers rows, which moves the target on to the
        // next row.
        JSAMPROW row = m_pixels.data() + stride * info.output_scanline;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
}

// With a width of 800, pixel (2, 1) starts at (800 + 2) * 3 = 2406. Keep x below the width: a
// larger one lands in a later row.
Rgb JpegFile::pixel(int x, int y) const {
    const std::size_t at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(m_width) +
                            static_cast<std::size_t>(x)) *
                           3;
    return {m_pixels.at(at), m_pixels.at(at + 1), m_pixels.at(at + 2)};
}

} // namespace resources_test
