/*
 * Checks the window's 24-bit button, closer and arrow bitmaps, first for file format and size and
 * then for what their pixels show. The tables at the top of each group pair a file with the
 * colours expected in it, and the tests load the file anew and compare pixels either exactly, for
 * key colours and outer edges, or through near and isBright, where drawn shapes may vary a little.
 * Several tests use fixed coordinates that suit the sizes in kPictures, so a picture of another
 * size needs new coordinates too.
 */
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/resources/BmpFile.h"
#include "tests/resources/ParamNames.h"
#include "tests/resources/ResourceFiles.h"

namespace {

using resources_test::BmpFile;
using resources_test::CaseName;
using resources_test::resourcePath;
using resources_test::Rgb;

constexpr Rgb kCardNavy{0x00, 0x30, 0x60};
// Each channel is 0x1E, or 30, above kCardNavy. The tolerances of 6 used below are far smaller
// than that, so a pixel cannot pass for both blues.
constexpr Rgb kLighterBlue{0x1E, 0x4E, 0x7E};
constexpr Rgb kIdleKey{0xFF, 0x01, 0xDE};
// Green and blue are again 0x1E above the idle key, while red is already at its maximum. The two
// keys are compared exactly, so a picture with the other state's key fails.
constexpr Rgb kActiveKey{0xFF, 0x1F, 0xFC};
constexpr int kInfoHeaderSize = 40;
constexpr int kUncompressed = 0;

// The tolerance applies to each channel by itself and is inclusive: with 6, a channel of 0x30
// matches 0x2A to 0x36.
bool near(const Rgb& a, const Rgb& b, int tolerance) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance;
}

// All three channels must exceed 200, so a grey of exactly 200 is not bright, nor is either key
// colour, whose green is 1 or 31.
bool isBright(const Rgb& c) {
    constexpr int kBright = 200;
    return c.r > kBright && c.g > kBright && c.b > kBright;
}

// --- every 24-bit picture: size, depth, layout, bottom-left pixel ----------

struct PictureCase {
    std::string name;
    std::string file;
    int width;
    int height;
    Rgb bottomLeft; // the key colour of a transparent picture, navy for the opaque ones
};

void PrintTo(const PictureCase& c, std::ostream* os) {
    *os << c.file;
}

const std::vector<PictureCase> kPictures{
    {"SwapUp", "swap_up.bmp", 109, 36, kIdleKey},
    {"SwapOver", "swap_over.bmp", 109, 36, kActiveKey},
    {"SwapDown", "swap_down.bmp", 109, 36, kActiveKey},
    {"ConvertUp", "convert_up.bmp", 109, 36, kIdleKey},
    {"ConvertOver", "convert_over.bmp", 109, 36, kActiveKey},
    {"ConvertDown", "convert_down.bmp", 109, 36, kActiveKey},
    {"Closer", "closer.bmp", 29, 29, kCardNavy},
    {"CloserOver", "closer_over.bmp", 29, 29, kCardNavy},
    {"ArrowRight", "arrow_right.bmp", 48, 12, kCardNavy},
    {"ArrowLeft", "arrow_left.bmp", 48, 12, kCardNavy},
};

class PictureFormatTest : public testing::TestWithParam<PictureCase> {};

TEST_P(PictureFormatTest, IsAnUncompressedBottomUpTrueColourBitmapOfItsSize) {
    const PictureCase& c = GetParam();
    const BmpFile bmp(resourcePath(c.file));
    EXPECT_EQ(bmp.infoHeaderSize(), kInfoHeaderSize);
    EXPECT_EQ(bmp.width(), c.width);
    EXPECT_EQ(bmp.height(), c.height);
    EXPECT_EQ(bmp.bitCount(), 24);
    EXPECT_EQ(bmp.compression(), kUncompressed);
    EXPECT_TRUE(bmp.isBottomUp());
}

TEST_P(PictureFormatTest, BottomLeftPixelHoldsTheKeyColour) {
    const PictureCase& c = GetParam();
    const BmpFile bmp(resourcePath(c.file));
    // Rows count from the top here, so the bottom-left pixel is in row height - 1, whatever the
    // order of the rows in the file.
    EXPECT_EQ(bmp.pixel(0, bmp.height() - 1), c.bottomLeft);
}

INSTANTIATE_TEST_SUITE_P(Resources, PictureFormatTest, testing::ValuesIn(kPictures),
                         CaseName<PictureCase>);

// --- the six pill buttons ---------------------------------------------------

struct ButtonCase {
    std::string name;
    std::string file;
    Rgb key;
    Rgb fill;
};

void PrintTo(const ButtonCase& c, std::ostream* os) {
    *os << c.file;
}

const std::vector<ButtonCase> kButtons{
    {"SwapUp", "swap_up.bmp", kIdleKey, kCardNavy},
    {"SwapOver", "swap_over.bmp", kActiveKey, kLighterBlue},
    {"SwapDown", "swap_down.bmp", kActiveKey, kLighterBlue},
    {"ConvertUp", "convert_up.bmp", kIdleKey, kCardNavy},
    {"ConvertOver", "convert_over.bmp", kActiveKey, kLighterBlue},
    {"ConvertDown", "convert_down.bmp", kActiveKey, kLighterBlue},
};

class ButtonPictureTest : public testing::TestWithParam<ButtonCase> {};

TEST_P(ButtonPictureTest, KeyColourLiesOnlyOutsideThePill) {
    const ButtonCase& c = GetParam();
    const BmpFile bmp(resourcePath(c.file));
    for (int y = 0; y < bmp.height(); ++y) {
        // Along a row: key, then the pill, then key again - never key inside.
        int firstPill = -1;
        int lastPill = -1;
        for (int x = 0; x < bmp.width(); ++x) {
            // The first pass only notes the outermost pixels that differ from the key. A hole of
            // key colour between them does not matter until the second pass.
            if (bmp.pixel(x, y) != c.key) {
                lastPill = x;
                if (firstPill < 0) {
                    firstPill = x;
                }
            }
        }
        // A row that is key from end to end leaves firstPill at -1 and skips this loop. If the
        // pill ran from 4 to 104, a key pixel at 50 would be reported.
        for (int x = firstPill; firstPill >= 0 && x <= lastPill; ++x) {
            EXPECT_NE(bmp.pixel(x, y), c.key) << "key inside the pill at " << x << ", " << y;
        }
    }
    // The fourth corner, bottom left, is covered by PictureFormatTest. The first element is
    // spelled std::pair so that the braces after it take the same type.
    for (const auto& [x, y] :
         {std::pair{0, 0}, {bmp.width() - 1, 0}, {bmp.width() - 1, bmp.height() - 1}}) {
        EXPECT_EQ(bmp.pixel(x, y), c.key) << "corner " << x << ", " << y;
    }
}

TEST_P(ButtonPictureTest, RimIsNotBlendedTowardsTheKey) {
    const ButtonCase& c = GetParam();
    const BmpFile bmp(resourcePath(c.file));
    constexpr int kTint = 60; // magenta shows as red and blue well above green
    for (int y = 0; y < bmp.height(); ++y) {
        for (int x = 0; x < bmp.width(); ++x) {
            const Rgb p = bmp.pixel(x, y);
            // Exact key pixels would trip the tint check themselves, with red 255 against green 1
            // or 31, so they are left out.
            if (p == c.key) {
                continue;
            }
            // Both red and blue must stand out for a pixel to count as pink. Navy blended half and
            // half with the idle key gives about 127, 24, 159 and fails, while plain navy, with no
            // red, passes.
            EXPECT_FALSE(p.r > p.g + kTint && p.b > p.g + kTint)
                << "pink fringe " << p << " at " << x << ", " << y;
        }
    }
}

TEST_P(ButtonPictureTest, PillHasItsFillAndAWhiteLabel) {
    const ButtonCase& c = GetParam();
    const BmpFile bmp(resourcePath(c.file));
    constexpr int kFillTolerance = 6;
    const int middle = bmp.height() / 2;
    // The two samples mirror each other, column 8 and column 100 of 109, near the ends of the pill
    // and clear of the label area counted below.
    EXPECT_TRUE(near(bmp.pixel(8, middle), c.fill, kFillTolerance)) << bmp.pixel(8, middle);
    EXPECT_TRUE(near(bmp.pixel(bmp.width() - 9, middle), c.fill, kFillTolerance));
    int bright = 0;
    for (int y = 8; y < 28; ++y) {
        for (int x = 20; x < 90; ++x) {
            bright += isBright(bmp.pixel(x, y)) ? 1 : 0;
        }
    }
    constexpr int kMinimumLabelPixels = 40;
    EXPECT_GE(bright, kMinimumLabelPixels);
}

INSTANTIATE_TEST_SUITE_P(Resources, ButtonPictureTest, testing::ValuesIn(kButtons),
                         CaseName<ButtonCase>);

class PressedButtonTest : public testing::TestWithParam<std::string> {};

TEST_P(PressedButtonTest, LabelSitsOnePixelLowerAndToTheRightOfTheOverLabel) {
    const BmpFile over(resourcePath(GetParam() + "_over.bmp"));
    const BmpFile down(resourcePath(GetParam() + "_down.bmp"));
    int compared = 0;
    for (int y = 6; y < 30; ++y) {
        for (int x = 14; x < 95; ++x) {
            // The over picture is scanned in columns 14 to 94 and rows 6 to 29, which keeps the
            // shifted lookup within the 109 by 36 pixels. Comparing the two flags for equality
            // catches both missing and extra label pixels.
            const bool overBright = isBright(over.pixel(x, y));
            EXPECT_EQ(isBright(down.pixel(x + 1, y + 1)), overBright) << x << ", " << y;
            compared += overBright ? 1 : 0;
        }
    }
    // Two pictures without any bright pixel would agree everywhere, so some label must have been
    // seen.
    EXPECT_GT(compared, 0);
}

INSTANTIATE_TEST_SUITE_P(Resources, PressedButtonTest, testing::Values("swap", "convert"));

// --- closer and arrows ------------------------------------------------------

class OpaquePictureTest : public testing::TestWithParam<std::string> {};

TEST_P(OpaquePictureTest, OuterRingIsTheCardNavy) {
    const BmpFile bmp(resourcePath(GetParam()));
    // The edge is compared exactly, without the tolerance used inside the pictures. Corner pixels
    // are visited by both loops.
    for (int x = 0; x < bmp.width(); ++x) {
        EXPECT_EQ(bmp.pixel(x, 0), kCardNavy) << x << ", top";
        EXPECT_EQ(bmp.pixel(x, bmp.height() - 1), kCardNavy) << x << ", bottom";
    }
    for (int y = 0; y < bmp.height(); ++y) {
        EXPECT_EQ(bmp.pixel(0, y), kCardNavy) << "left, " << y;
        EXPECT_EQ(bmp.pixel(bmp.width() - 1, y), kCardNavy) << "right, " << y;
    }
}

INSTANTIATE_TEST_SUITE_P(Resources, OpaquePictureTest,
                         testing::Values("closer.bmp", "closer_over.bmp", "arrow_right.bmp",
                                         "arrow_left.bmp"));

TEST(CloserPictureTest, ShowsAWhiteCrossOnNavyOrOnTheLighterBlueWhenOver) {
    const BmpFile idle(resourcePath("closer.bmp"));
    const BmpFile over(resourcePath("closer_over.bmp"));
    // The pictures are 29 pixels wide and high, so 14 is the middle column and row, where the
    // strokes of the cross meet.
    constexpr int kCentre = 14;
    EXPECT_TRUE(isBright(idle.pixel(kCentre, kCentre)));
    EXPECT_TRUE(isBright(over.pixel(kCentre, kCentre)));
    constexpr int kSquareInside = 5; // inside the rounded square, clear of the cross
    constexpr int kTolerance = 6;
    EXPECT_TRUE(near(idle.pixel(kCentre, kSquareInside), kCardNavy, kTolerance));
    EXPECT_TRUE(near(over.pixel(kCentre, kSquareInside), kLighterBlue, kTolerance))
        << over.pixel(kCentre, kSquareInside);
}

// White pixels of one half of an arrow picture.
int brightPixels(const BmpFile& bmp, int fromX, int toX) {
    // The column range is half-open, so a call ending at half and one starting there share no
    // column.
    int count = 0;
    for (int y = 0; y < bmp.height(); ++y) {
        for (int x = fromX; x < toX; ++x) {
            count += isBright(bmp.pixel(x, y)) ? 1 : 0;
        }
    }
    return count;
}

TEST(ArrowPictureTest, ArrowsPointRightAndLeftAndMirrorEachOther) {
    const BmpFile right(resourcePath("arrow_right.bmp"));
    const BmpFile left(resourcePath("arrow_left.bmp"));
    // For a width of 48 the halves are columns 0 to 23 and 24 to 47.
    const int half = right.width() / 2;
    // The head carries more white than the shaft.
    EXPECT_GT(brightPixels(right, half, right.width()), brightPixels(right, 0, half));
    EXPECT_GT(brightPixels(left, 0, half), brightPixels(left, half, left.width()));
    constexpr int kMirrorTolerance = 24;
    for (int y = 0; y < right.height(); ++y) {
        for (int x = 0; x < right.width(); ++x) {
            // Column x of one arrow is held against column 47 - x of the other. The tolerance lets
            // smoothed edges differ slightly between the two drawings.
            EXPECT_TRUE(
                near(right.pixel(x, y), left.pixel(left.width() - 1 - x, y), kMirrorTolerance))
                << x << ", " << y;
        }
    }
}

} // namespace
