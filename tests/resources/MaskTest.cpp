/*
 * Checks the two one-bit masks that give the window its compact and its expanded shape, against
 * fixed coordinates and against the background picture. The shape tests go through isInside, which
 * reads a palette index as inside or outside, so they rest on the palette order that the format
 * test pins. Sample points, control rectangles and the extent fix where a shape must and must not
 * reach; the last group compares its edge and its surround with the colours of the picture.
 */
#include <algorithm>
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

constexpr int kBlackIndex = 0;

// Inside the window: a black pixel of the mask. Pixels beyond the mask are
// outside, as the window's shape reads them.
bool isInside(const BmpFile& mask, int x, int y) {
    // The bounds come before the lookup because callers step over the edge on purpose: isRim asks
    // for x - 1 at column 0, and the sample point 560, 100 lies beyond the 556 columns of the
    // compact mask.
    if (x < 0 || y < 0 || x >= mask.width() || y >= mask.height()) {
        return false;
    }
    return mask.index(x, y) == kBlackIndex;
}

const BmpFile& compactMask() {
    // Read on the first call and kept for the rest of the run, so the tests that loop over many
    // pixels do not load the file again.
    static const BmpFile mask(resourcePath("mask.bmp"));
    return mask;
}

const BmpFile& ratesMask() {
    static const BmpFile mask(resourcePath("mask_with_rates.bmp"));
    return mask;
}

const JpegFile& splash() {
    static const JpegFile picture(resourcePath("splash.jpg"));
    return picture;
}

// --- format -----------------------------------------------------------------

struct MaskFormatCase {
    std::string name;
    std::string file;
    int width;
    int height;
};

void PrintTo(const MaskFormatCase& c, std::ostream* os) {
    *os << c.file;
}

class MaskFormatTest : public testing::TestWithParam<MaskFormatCase> {};

TEST_P(MaskFormatTest, IsAOneBitBitmapWithBlackThenWhitePalette) {
    const MaskFormatCase& c = GetParam();
    const BmpFile mask(resourcePath(c.file));
    EXPECT_EQ(mask.width(), c.width);
    EXPECT_EQ(mask.height(), c.height);
    EXPECT_EQ(mask.bitCount(), 1);
    EXPECT_EQ(mask.compression(), 0U);
    EXPECT_TRUE(mask.isBottomUp());
    // Fatal on a mismatch, because the next two lines index the palette.
    ASSERT_EQ(mask.palette().size(), 2U);
    // The order matters as much as the colours: isInside looks at the index alone, so with the two
    // entries swapped it would take white pixels for the window.
    EXPECT_EQ(mask.palette()[0], (Rgb{0, 0, 0}));
    EXPECT_EQ(mask.palette()[1], (Rgb{255, 255, 255}));
}

INSTANTIATE_TEST_SUITE_P(Resources, MaskFormatTest,
                         testing::Values(MaskFormatCase{"Compact", "mask.bmp", 556, 340},
                                         MaskFormatCase{"Rates", "mask_with_rates.bmp", 800, 600}),
                         CaseName<MaskFormatCase>);

// --- sample points ----------------------------------------------------------

struct PointCase {
    std::string name;
    int x;
    int y;
    // Expected answers of the two masks at the same coordinates; both count from the top-left
    // corner of the window.
    bool inCompact;
    bool inRates;
};

void PrintTo(const PointCase& c, std::ostream* os) {
    *os << c.name << " (" << c.x << ", " << c.y << ")";
}

class MaskPointTest : public testing::TestWithParam<PointCase> {};

TEST_P(MaskPointTest, PointIsInsideExactlyTheShapesThatHoldIt) {
    const PointCase& c = GetParam();
    EXPECT_EQ(isInside(compactMask(), c.x, c.y), c.inCompact);
    EXPECT_EQ(isInside(ratesMask(), c.x, c.y), c.inRates);
}

// Some points stand one pixel apart to fix an edge from both sides: 300, 300 and 300, 301 for the
// card, 120, 337 and 120, 338 for the figure. The point 739, 532 is outside although the expanded
// shape reaches both that column and that row, because the corner between them is rounded.
INSTANTIATE_TEST_SUITE_P(Resources, MaskPointTest,
                         testing::Values(PointCase{"CardMiddle", 270, 150, true, true},
                                         PointCase{"LogoCorner", 8, 8, true, true},
                                         PointCase{"LeftOfCard", 5, 100, false, false},
                                         PointCase{"AboveCard", 300, 5, false, false},
                                         PointCase{"RightOfCard", 560, 100, false, false},
                                         PointCase{"CardTopRightCornerCut", 545, 8, false, false},
                                         // The left board headers start at row 300 and
                                         // their letters' tops reach 301: the card stops
                                         // above.
                                         PointCase{"CardLastRow", 300, 300, true, true},
                                         PointCase{"BelowCardOverHeaders", 300, 301, false, true},
                                         PointCase{"FigureFoot", 120, 337, true, true},
                                         PointCase{"BelowFigure", 120, 338, false, false},
                                         PointCase{"LeftOfFigureBelowCard", 40, 320, false, false},
                                         PointCase{"BetweenFigureAndPanel", 196, 320, false, false},
                                         PointCase{"PanelMiddle", 470, 420, false, true},
                                         PointCase{"PanelHeaderRightOfCard", 700, 260, false, true},
                                         PointCase{"PanelBottomRightCornerCut", 739, 532, false,
                                                   false},
                                         PointCase{"BelowPanel", 470, 533, false, false},
                                         PointCase{"RightOfPanel", 740, 400, false, false},
                                         PointCase{"FarCorner", 799, 599, false, false}),
                         CaseName<PointCase>);

// --- coverage of the controls -----------------------------------------------

struct Area {
    std::string name;
    // The first column covered; left + width and top + height are one past the last pixel.
    int left;
    int top;
    int width;
    int height;
};

// Everything the compact window must show: the controls of the card, the
// logo area and the help area (the rectangles of the hidden push buttons).
const std::vector<Area> kCompactAreas{
    {"comboFromCurrency", 415, 76, 80, 24},
    {"comboIntoCurrency", 415, 117, 80, 24},
    {"ediFromValue", 193, 158, 146, 24},
    {"ediResultValue", 193, 189, 147, 24},
    {"Label2", 272, 80, 134, 19},
    {"Label3", 313, 120, 90, 19},
    {"Label4", 125, 195, 59, 19},
    {"Label5", 114, 163, 70, 19},
    {"labRate", 191, 219, 130, 17},
    {"labRateSource", 191, 238, 226, 11},
    {"imaSwap", 417, 184, 109, 36},
    {"imaConvert", 417, 227, 109, 36},
    {"imaCloser", 505, 19, 29, 29},
    {"imaRight", 487, 288, 48, 12},
    {"LogoArea", 8, 8, 233, 81},
    {"HelpArea", 64, 240, 113, 89},
};

// The rates board: six column headers and 28 rows of four cells.
std::vector<Area> boardAreas() {
    std::vector<Area> areas{
        {"labBid1", 284, 300, 33, 13},    {"labAsk1", 338, 300, 33, 13},
        {"labChange1", 384, 300, 48, 13}, {"labBid2", 540, 296, 33, 13},
        {"labAsk2", 600, 296, 25, 13},    {"labChange2", 639, 296, 48, 13},
        {"imaLeft", 485, 288, 48, 12},
    };
    for (int row = 1; row <= 28; ++row) {
        const bool left = row <= 14;
        // Rows 15 to 28 step evenly by 13 pixels, from 309 to 478. For a row of the left half this
        // value is replaced below.
        int top = 309 + 13 * (row - 15);
        if (left) {
            // Rows 3 to 13 step by 13 from 337 to 467. Row 2 falls on the same grid at 324, but
            // rows 1 and 14 lie one pixel off it: the formula would give 311 and 480 instead of
            // 312 and 479.
            top = row == 1 ? 312 : row == 2 ? 324 : row == 14 ? 479 : 337 + 13 * (row - 3);
        }
        const std::string n = std::to_string(row);
        areas.push_back({"pair" + n, left ? 216 : 475, top, 51, 13});
        areas.push_back({"bid" + n, left ? 276 : 532, top, 46, 13});
        areas.push_back({"ask" + n, left ? 330 : 585, top, 46, 13});
        areas.push_back({"ch" + n, left ? 384 : 640, top, 46, 13});
    }
    return areas;
}

void expectCovered(const BmpFile& mask, const Area& area) {
    int uncovered = 0;
    for (int y = area.top; y < area.top + area.height; ++y) {
        for (int x = area.left; x < area.left + area.width; ++x) {
            if (!isInside(mask, x, y)) {
                ++uncovered;
                // Not fatal, so one run shows several gaps with their positions.
                ADD_FAILURE() << area.name << " not covered at " << x << ", " << y;
            }
            // Ends the area after its sixth report. The return leaves this call only, and the
            // caller goes on with the next area.
            if (uncovered > 5) {
                return;
            }
        }
    }
}

TEST(MaskCoverageTest, CompactMaskCoversEveryControlOfTheCardAndBothAreas) {
    for (const Area& area : kCompactAreas) {
        expectCovered(compactMask(), area);
    }
}

TEST(MaskCoverageTest, RatesMaskCoversTheCardAndTheBoard) {
    for (const Area& area : kCompactAreas) {
        expectCovered(ratesMask(), area);
    }
    for (const Area& area : boardAreas()) {
        expectCovered(ratesMask(), area);
    }
}

TEST(MaskCoverageTest, RatesMaskCoversTheWholePanelButItsRoundedCorners) {
    constexpr int kLeft = 207;
    constexpr int kTop = 241;
    constexpr int kRight = 739;
    constexpr int kBottom = 532;
    constexpr int kCornerAllowance = 18;
    // The two rectangles form a cross that leaves a square of 18 by 18 pixels unchecked at each
    // corner. kRight and kBottom are the last pixels inside, hence the + 1: the first rectangle
    // takes columns 207 to 739 and rows 259 to 514, the second columns 225 to 721 and rows 241 to
    // 532.
    expectCovered(ratesMask(), {"PanelRows", kLeft, kTop + kCornerAllowance, kRight - kLeft + 1,
                                kBottom - kTop + 1 - 2 * kCornerAllowance});
    expectCovered(ratesMask(), {"PanelColumns", kLeft + kCornerAllowance, kTop,
                                kRight - kLeft + 1 - 2 * kCornerAllowance, kBottom - kTop + 1});
}

TEST(MaskCoverageTest, RatesMaskHoldsEveryPixelOfTheCompactMask) {
    for (int y = 0; y < compactMask().height(); ++y) {
        for (int x = 0; x < compactMask().width(); ++x) {
            if (isInside(compactMask(), x, y)) {
                ASSERT_TRUE(isInside(ratesMask(), x, y)) << x << ", " << y;
            }
        }
    }
}

// --- extent -----------------------------------------------------------------

struct Extent {
    // The starting values lie beyond the pixels of these masks, so the first inside pixel replaces
    // all four. Without one they stay, left at 1048576 and right at -1, and the expectations on
    // the extent fail.
    int left = 1 << 20;
    int top = 1 << 20;
    int right = -1;
    int bottom = -1;
};

Extent insideExtent(const BmpFile& mask) {
    Extent e;
    for (int y = 0; y < mask.height(); ++y) {
        for (int x = 0; x < mask.width(); ++x) {
            if (isInside(mask, x, y)) {
                e.left = std::min(e.left, x);
                e.top = std::min(e.top, y);
                e.right = std::max(e.right, x);
                e.bottom = std::max(e.bottom, y);
            }
        }
    }
    return e;
}

// The card starts at about 12, 11 and at the latest where the logo area does.
void expectCardCorner(const Extent& e) {
    // The corner may lie anywhere from the start of LogoArea at 8, 8 to the card's own edge at 12,
    // 11.
    EXPECT_GE(e.left, 8);
    EXPECT_LE(e.left, 12);
    EXPECT_GE(e.top, 8);
    EXPECT_LE(e.top, 11);
}

TEST(MaskExtentTest, CompactShapeSpansTheCardAndReachesDownToRow337) {
    const Extent e = insideExtent(compactMask());
    expectCardCorner(e);
    // Right and bottom are the last pixels inside, so ten columns and two rows of the 556 by 340
    // bitmap remain outside the shape.
    EXPECT_EQ(e.right, 545);
    EXPECT_EQ(e.bottom, 337);
}

TEST(MaskExtentTest, RatesShapeReachesThePanelsFarEdges) {
    const Extent e = insideExtent(ratesMask());
    expectCardCorner(e);
    // The same limits as kRight and kBottom in the panel test; a panel of another size changes
    // both places.
    EXPECT_EQ(e.right, 739);
    EXPECT_EQ(e.bottom, 532);
}

// --- agreement with the background ------------------------------------------

int darkest(const Rgb& c) {
    // The lowest channel decides: a strong colour such as 255, 230, 40 yields 40 and counts as not
    // white, while white needs all three channels high.
    return std::min({c.r, c.g, c.b});
}

// Only the four direct neighbours count, not the diagonal ones. An inside pixel on the border of
// the bitmap is rim too, because isInside answers false beyond it.
bool isRim(const BmpFile& mask, int x, int y) {
    return isInside(mask, x, y) && (!isInside(mask, x - 1, y) || !isInside(mask, x + 1, y) ||
                                    !isInside(mask, x, y - 1) || !isInside(mask, x, y + 1));
}

class MaskAgainstBackgroundTest : public testing::TestWithParam<std::string> {};

// The outermost pixels of the window are the card's, the tile's or the
// panel's own colours, never the white surround: the mask does not reach past
// the drawn shapes.
TEST_P(MaskAgainstBackgroundTest, RimOfTheShapeIsNotWhiteInTheBackground) {
    const BmpFile mask(resourcePath(GetParam()));
    constexpr int kNotWhite = 200;
    int rimPixels = 0;
    for (int y = 0; y < mask.height(); ++y) {
        for (int x = 0; x < mask.width(); ++x) {
            if (!isRim(mask, x, y)) {
                continue;
            }
            ++rimPixels;
            ASSERT_LT(darkest(splash().pixel(x, y)), kNotWhite) << x << ", " << y;
        }
    }
    // Without this a mask with no inside pixel would pass, as the loop would have asserted
    // nothing.
    EXPECT_GT(rimPixels, 0);
}

INSTANTIATE_TEST_SUITE_P(Resources, MaskAgainstBackgroundTest,
                         testing::Values("mask.bmp", "mask_with_rates.bmp"));

// Nothing is drawn outside the expanded window: beyond the anti-aliased rim
// the background is white, up to JPEG noise.
TEST(MaskAgainstBackgroundTest, BackgroundIsWhiteOutsideTheExpandedWindow) {
    constexpr int kRimWidth = 3;
    constexpr int kNearWhite = 225;
    const BmpFile& mask = ratesMask();
    for (int y = 0; y < mask.height(); ++y) {
        for (int x = 0; x < mask.width(); ++x) {
            // Searches the 7 by 7 square around the pixel, and both loops stop at the first hit.
            // In row 400, where the panel ends at column 739, column 742 still counts as near and
            // 743 is the first that has to be white.
            bool nearShape = false;
            for (int dy = -kRimWidth; dy <= kRimWidth && !nearShape; ++dy) {
                for (int dx = -kRimWidth; dx <= kRimWidth && !nearShape; ++dx) {
                    nearShape = isInside(mask, x + dx, y + dy);
                }
            }
            if (!nearShape) {
                ASSERT_GE(darkest(splash().pixel(x, y)), kNearWhite) << x << ", " << y;
            }
        }
    }
}

} // namespace
