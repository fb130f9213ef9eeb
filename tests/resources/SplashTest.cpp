#include <cstdlib>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "tests/resources/JpegFile.h"
#include "tests/resources/ParamNames.h"
#include "tests/resources/ResourceFiles.h"

namespace {

using resources_test::CaseName;
using resources_test::JpegFile;
using resources_test::resourcePath;
using resources_test::Rgb;

constexpr int kBaselineFrame = 0xC0;
constexpr Rgb kCardNavy{0x00, 0x30, 0x60};

const JpegFile& splash() {
    static const JpegFile picture(resourcePath("splash.jpg"));
    return picture;
}

TEST(SplashKindTest, IsABaselineJfifOf800By600) {
    EXPECT_EQ(splash().width(), 800);
    EXPECT_EQ(splash().height(), 600);
    EXPECT_TRUE(splash().hasJfifMarker());
    EXPECT_EQ(splash().precision(), 8);
    EXPECT_FALSE(splash().isProgressive());
    EXPECT_FALSE(splash().isArithmeticCoded());
    ASSERT_EQ(splash().frameMarkers().size(), 1U);
    EXPECT_EQ(splash().frameMarkers().front(), kBaselineFrame);
}

TEST(SplashKindTest, HasThreeComponentsWithoutSubsampling) {
    ASSERT_EQ(splash().components(), 3);
    ASSERT_EQ(splash().sampling().size(), 3U);
    for (const auto& sampling : splash().sampling()) {
        EXPECT_EQ(sampling.horizontal, 1);
        EXPECT_EQ(sampling.vertical, 1);
    }
}

// The opaque closer and arrow pictures are navy to their edges; the card
// behind them must be the same plain navy or they show as patches.
struct PlainArea {
    std::string name;
    int left;
    int top;
    int width;
    int height;
    int margin;      // left of, above and right of the picture, short of the card's rim
    int marginBelow; // the card ends two rows below the arrow, near its rounded
                     // corner, where JPEG blocks mix in the darker panel
};

void PrintTo(const PlainArea& a, std::ostream* os) {
    *os << a.name;
}

class SplashPlainAreaTest : public testing::TestWithParam<PlainArea> {};

TEST_P(SplashPlainAreaTest, CardIsPlainNavyAroundTheOpaquePicture) {
    const PlainArea& a = GetParam();
    constexpr int kJpegNoise = 8;
    for (int y = a.top - a.margin; y < a.top + a.height + a.marginBelow; ++y) {
        for (int x = a.left - a.margin; x < a.left + a.width + a.margin; ++x) {
            const Rgb p = splash().pixel(x, y);
            ASSERT_LE(std::abs(p.r - kCardNavy.r), kJpegNoise) << x << ", " << y;
            ASSERT_LE(std::abs(p.g - kCardNavy.g), kJpegNoise) << x << ", " << y;
            ASSERT_LE(std::abs(p.b - kCardNavy.b), kJpegNoise) << x << ", " << y;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Resources, SplashPlainAreaTest,
                         testing::Values(PlainArea{"Closer", 505, 19, 29, 29, 3, 3},
                                         PlainArea{"RightArrow", 487, 288, 48, 12, 1, 0}),
                         CaseName<PlainArea>);

// Corners of the picture lie in the white surround.
TEST(SplashContentTest, SurroundIsWhite) {
    constexpr int kNearWhite = 245;
    for (const auto& [x, y] :
         {std::pair{0, 0}, {799, 0}, {0, 599}, {799, 599}, {780, 100}, {30, 560}}) {
        const Rgb p = splash().pixel(x, y);
        EXPECT_GE(std::min({p.r, p.g, p.b}), kNearWhite) << x << ", " << y;
    }
}

} // namespace
