/*
 * Keeps everything learned from the file as plain values filled in by the constructor, so the
 * accessors can be called in any order and need no file access. Its width(), height() and pixel()
 * match those of BmpFile, which lets templates compare pictures of either kind.
 */
#pragma once

#include <filesystem>
#include <vector>

#include "tests/resources/BmpFile.h"

namespace resources_test {

// What libjpeg reports about a JPEG file, and its decoded pixels.
class JpegFile {
public:
    // Factors relative to the other components; 1 by 1 for all of them means no subsampling.
    struct ComponentSampling {
        int horizontal = 0;
        int vertical = 0;
    };

    explicit JpegFile(const std::filesystem::path& path);

    int width() const { return m_width; }
    int height() const { return m_height; }
    int components() const { return m_components; }
    bool isProgressive() const { return m_progressive; }
    bool isArithmeticCoded() const { return m_arithmetic; }
    bool hasJfifMarker() const { return m_jfif; }
    int precision() const { return m_precision; }
    const std::vector<ComponentSampling>& sampling() const { return m_sampling; }
    // The start-of-frame marker kinds (0xC0 baseline, 0xC1 extended, ...).
    const std::vector<int>& frameMarkers() const { return m_frameMarkers; }

    Rgb pixel(int x, int y) const;

private:
    int m_width = 0;
    int m_height = 0;
    int m_components = 0;
    int m_precision = 0;
    bool m_progressive = false;
    bool m_arithmetic = false;
    bool m_jfif = false;
    std::vector<ComponentSampling> m_sampling;
    std::vector<int> m_frameMarkers;
    // Red, green and blue bytes, top row first, without row padding: 1600 by 1200 pixels take
    // 5,760,000 bytes.
    std::vector<std::uint8_t> m_pixels;
};

} // namespace resources_test
