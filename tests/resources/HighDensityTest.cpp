// The pictures drawn at twice the size for screens of a device pixel ratio
// of 2: the same kind of file as the picture, the same picture when reduced,
// but drawn at that size rather than enlarged.
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/resources/BmpFile.h"
#include "tests/resources/JpegFile.h"
#include "tests/resources/ParamNames.h"
#include "tests/resources/ResourceFiles.h"

namespace {

using resources_test::BmpFile;
using resources_test::CaseName;
using resources_test::JpegFile;
using resources_test::resourcePath;
using resources_test::Rgb;

constexpr int kInfoHeaderSize = 40;
constexpr int kBaselineFrame = 0xC0;

// How far, on average per channel, a twice-size picture reduced to half may
// stray from the picture: anti-aliasing and text are drawn anew at each
// size, and the JPEG adds its own noise.
constexpr double kMeanReductionError = 6.0;

int channelDistance(const Rgb& a, const Rgb& b) {
    return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
}

// The average of the 2 x 2 pixels that stand for pixel (x, y) of the picture.
template <typename Picture>
Rgb reduced(const Picture& twice, int x, int y) {
    int r = 0;
    int g = 0;
    int b = 0;
    for (const auto& [dx, dy] : {std::pair{0, 0}, {1, 0}, {0, 1}, {1, 1}}) {
        const Rgb p = twice.pixel(2 * x + dx, 2 * y + dy);
        r += p.r;
        g += p.g;
        b += p.b;
    }
    return {static_cast<std::uint8_t>((r + 2) / 4), static_cast<std::uint8_t>((g + 2) / 4),
            static_cast<std::uint8_t>((b + 2) / 4)};
}

// Mean distance per channel between the picture and the twice-size one
// reduced, over the pixels the filter accepts.
template <typename Picture, typename Filter>
double meanReductionError(const Picture& normal, const Picture& twice, Filter accept) {
    long long sum = 0;
    long long count = 0;
    for (int y = 0; y < normal.height(); ++y) {
        for (int x = 0; x < normal.width(); ++x) {
            if (!accept(x, y)) {
                continue;
            }
            sum += channelDistance(normal.pixel(x, y), reduced(twice, x, y));
            ++count;
        }
    }
    return count == 0 ? 1e9 : static_cast<double>(sum) / static_cast<double>(3 * count);
}

// 2 x 2 blocks whose pixels differ: an enlarged picture has none.
template <typename Picture>
int detailedBlocks(const Picture& twice) {
    int count = 0;
    for (int y = 0; y + 1 < twice.height(); y += 2) {
        for (int x = 0; x + 1 < twice.width(); x += 2) {
            const Rgb p = twice.pixel(x, y);
            if (twice.pixel(x + 1, y) != p || twice.pixel(x, y + 1) != p ||
                twice.pixel(x + 1, y + 1) != p) {
                ++count;
            }
        }
    }
    return count;
}

// --- the bitmaps ------------------------------------------------------------

struct PictureCase {
    std::string name;
    std::string file;
    std::string twice;
    bool keyed; // the bottom-left colour is a key left out of the picture
};

void PrintTo(const PictureCase& c, std::ostream* os) {
    *os << c.twice;
}

const std::vector<PictureCase> kPictures{
    {"SwapUp", "swap_up.bmp", "swap_up@2x.bmp", true},
    {"SwapOver", "swap_over.bmp", "swap_over@2x.bmp", true},
    {"SwapDown", "swap_down.bmp", "swap_down@2x.bmp", true},
    {"ConvertUp", "convert_up.bmp", "convert_up@2x.bmp", true},
    {"ConvertOver", "convert_over.bmp", "convert_over@2x.bmp", true},
    {"ConvertDown", "convert_down.bmp", "convert_down@2x.bmp", true},
    {"Closer", "closer.bmp", "closer@2x.bmp", false},
    {"CloserOver", "closer_over.bmp", "closer_over@2x.bmp", false},
    {"ArrowRight", "arrow_right.bmp", "arrow_right@2x.bmp", false},
    {"ArrowLeft", "arrow_left.bmp", "arrow_left@2x.bmp", false},
};

class HighDensityPictureTest : public testing::TestWithParam<PictureCase> {};

TEST_P(HighDensityPictureTest, IsTheSameKindOfBitmapAtTwiceTheSize) {
    const BmpFile normal(resourcePath(GetParam().file));
    const BmpFile twice(resourcePath(GetParam().twice));
    EXPECT_EQ(twice.infoHeaderSize(), kInfoHeaderSize);
    EXPECT_EQ(twice.bitCount(), 24);
    EXPECT_EQ(twice.compression(), 0U);
    EXPECT_TRUE(twice.isBottomUp());
    EXPECT_EQ(twice.width(), 2 * normal.width());
    EXPECT_EQ(twice.height(), 2 * normal.height());
    // The window keys a transparent picture on its own bottom-left pixel.
    EXPECT_EQ(twice.pixel(0, twice.height() - 1), normal.pixel(0, normal.height() - 1));
}

TEST_P(HighDensityPictureTest, ReducedToHalfItIsThePicture) {
    const PictureCase& c = GetParam();
    const BmpFile normal(resourcePath(c.file));
    const BmpFile twice(resourcePath(c.twice));
    ASSERT_EQ(twice.width(), 2 * normal.width());
    ASSERT_EQ(twice.height(), 2 * normal.height());
    const Rgb key = normal.pixel(0, normal.height() - 1);
    const auto keyedAt = [&](int x, int y) {
        return twice.pixel(2 * x, 2 * y) == key || twice.pixel(2 * x + 1, 2 * y) == key ||
               twice.pixel(2 * x, 2 * y + 1) == key || twice.pixel(2 * x + 1, 2 * y + 1) == key;
    };
    // The colours, where neither picture shows the key.
    EXPECT_LT(meanReductionError(normal, twice,
                                 [&](int x, int y) {
                                     return !c.keyed ||
                                            (normal.pixel(x, y) != key && !keyedAt(x, y));
                                 }),
              kMeanReductionError);
    if (!c.keyed) {
        return;
    }
    // The key leaves out the same area, up to the anti-aliased rim.
    int differ = 0;
    int keyPixels = 0;
    for (int y = 0; y < normal.height(); ++y) {
        for (int x = 0; x < normal.width(); ++x) {
            const bool keyed = normal.pixel(x, y) == key;
            keyPixels += keyed ? 1 : 0;
            const bool allKey =
                twice.pixel(2 * x, 2 * y) == key && twice.pixel(2 * x + 1, 2 * y) == key &&
                twice.pixel(2 * x, 2 * y + 1) == key && twice.pixel(2 * x + 1, 2 * y + 1) == key;
            // A pixel left out keeps some of its four left out, a pixel drawn
            // keeps some of its four drawn.
            differ += (keyed ? keyedAt(x, y) : !allKey) ? 0 : 1;
        }
    }
    EXPECT_GT(keyPixels, 0);
    EXPECT_LE(differ, keyPixels / 20);
}

TEST_P(HighDensityPictureTest, IsDrawnAtItsSizeNotEnlarged) {
    const BmpFile twice(resourcePath(GetParam().twice));
    constexpr int kMinimumDetailedBlocks = 20;
    EXPECT_GE(detailedBlocks(twice), kMinimumDetailedBlocks);
}

INSTANTIATE_TEST_SUITE_P(Resources, HighDensityPictureTest, testing::ValuesIn(kPictures),
                         CaseName<PictureCase>);

// --- the background ---------------------------------------------------------

const JpegFile& splash() {
    static const JpegFile picture(resourcePath("splash.jpg"));
    return picture;
}

const JpegFile& splashTwice() {
    static const JpegFile picture(resourcePath("splash@2x.jpg"));
    return picture;
}

TEST(HighDensitySplashTest, IsABaselineJfifOf1600By1200WithoutSubsampling) {
    EXPECT_EQ(splashTwice().width(), 1600);
    EXPECT_EQ(splashTwice().height(), 1200);
    EXPECT_TRUE(splashTwice().hasJfifMarker());
    EXPECT_FALSE(splashTwice().isProgressive());
    ASSERT_EQ(splashTwice().frameMarkers().size(), 1U);
    EXPECT_EQ(splashTwice().frameMarkers().front(), kBaselineFrame);
    ASSERT_EQ(splashTwice().components(), 3);
    for (const auto& sampling : splashTwice().sampling()) {
        EXPECT_EQ(sampling.horizontal, 1);
        EXPECT_EQ(sampling.vertical, 1);
    }
}

TEST(HighDensitySplashTest, ReducedToHalfItIsTheBackground) {
    ASSERT_EQ(splashTwice().width(), 2 * splash().width());
    EXPECT_LT(meanReductionError(splash(), splashTwice(), [](int, int) { return true; }),
              kMeanReductionError);
    EXPECT_GE(detailedBlocks(splashTwice()), splash().width() * splash().height() / 20);
}

bool isInside(const BmpFile& mask, int x, int y) {
    return x >= 0 && y >= 0 && x < mask.width() && y < mask.height() && mask.index(x, y) == 0;
}

// The window is still cut in its own pixels: each of them shows four pixels
// of this picture. Along the outline none of the four may mix with the white
// surround, or the outline would show a light fringe.
TEST(HighDensitySplashTest, OutlineOfTheWindowIsClearOfTheSurround) {
    for (const char* file : {"mask.bmp", "mask_with_rates.bmp"}) {
        const BmpFile mask(resourcePath(file));
        constexpr int kNotWhite = 200;
        int rimPixels = 0;
        for (int y = 0; y < mask.height(); ++y) {
            for (int x = 0; x < mask.width(); ++x) {
                if (!isInside(mask, x, y) ||
                    (isInside(mask, x - 1, y) && isInside(mask, x + 1, y) &&
                     isInside(mask, x, y - 1) && isInside(mask, x, y + 1))) {
                    continue;
                }
                ++rimPixels;
                for (const auto& [dx, dy] : {std::pair{0, 0}, {1, 0}, {0, 1}, {1, 1}}) {
                    const Rgb p = splashTwice().pixel(2 * x + dx, 2 * y + dy);
                    ASSERT_LT(std::min({p.r, p.g, p.b}), kNotWhite)
                        << file << " at " << x << ", " << y;
                }
            }
        }
        EXPECT_GT(rimPixels, 0) << file;
    }
}

TEST(HighDensitySplashTest, SurroundIsWhite) {
    constexpr int kNearWhite = 245;
    for (const auto& [x, y] :
         {std::pair{0, 0}, {1599, 0}, {0, 1199}, {1599, 1199}, {1560, 200}, {60, 1120}}) {
        const Rgb p = splashTwice().pixel(x, y);
        EXPECT_GE(std::min({p.r, p.g, p.b}), kNearWhite) << x << ", " << y;
    }
}

} // namespace
