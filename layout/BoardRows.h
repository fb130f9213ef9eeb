#pragma once

// Rows of the rates board, shared by the window, which lays its cells out on
// them, and by the artwork generator, which draws the panel under them. Plain
// constants without Qt so that any part of the tree can use them.
namespace layout {

inline constexpr int kBoardRows = 28;
inline constexpr int kBoardRowsPerBlock = 14;
inline constexpr int kBoardRowHeight = 13;

inline constexpr int kLeftBlockFirstRowTop = 312;
inline constexpr int kLeftBlockSecondRowTop = 324; // 12 below the first
inline constexpr int kLeftBlockThirdRowTop = 337;
inline constexpr int kLeftBlockLastRowTop = 479; // 12 below row 13, not 13
inline constexpr int kRightBlockFirstRowTop = 309;

// Top of a board row, 1 to 28: rows 1 to 14 form the left block, 15 to 28 the
// right one. The left block's row steps are uneven, as the design has them.
constexpr int BoardRowTop(int row) {
    if (row > kBoardRowsPerBlock)
        return kRightBlockFirstRowTop + kBoardRowHeight * (row - kBoardRowsPerBlock - 1);
    if (row == 1)
        return kLeftBlockFirstRowTop;
    if (row == 2)
        return kLeftBlockSecondRowTop;
    if (row == kBoardRowsPerBlock)
        return kLeftBlockLastRowTop;
    return kLeftBlockThirdRowTop + kBoardRowHeight * (row - 3);
}

static_assert(BoardRowTop(3) == 337 && BoardRowTop(13) == 467 && BoardRowTop(14) == 479);
static_assert(BoardRowTop(15) == 309 && BoardRowTop(28) == 478);

} // namespace layout
