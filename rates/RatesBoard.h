#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "quotes/mnQuote.h"

namespace rates {

// "1 EUR = 1.2 USD": the rate is written as it is, not rounded again.
std::string RateSentence(std::string_view from, std::string_view to, double rate,
                         char decimalSeparator);

// The texts of one board row. Rows and snapshots match by position, whatever
// instrument each entry holds.
struct BoardRow {
    std::string pair;
    std::string bid;
    std::string ask;
    std::string change;
};

// Pair, bid and ask of current entry `index`; all empty where that entry is
// an empty slot or beyond the end. The change is left empty.
BoardRow BoardQuoteCells(const quotes::ArrayOfMnQuote& current, std::size_t index,
                         char decimalSeparator);

// Previous bid minus current bid of entry `index`, rounded to four decimals;
// empty where either entry is an empty slot or beyond its snapshot's end.
// Throws numbers::ArithmeticError(InvalidOperation) for a NaN or infinite bid.
std::string BoardChangeCell(const quotes::ArrayOfMnQuote& current,
                            const quotes::ArrayOfMnQuote& previous, std::size_t index,
                            char decimalSeparator);

// The whole row: BoardQuoteCells, then BoardChangeCell. A caller that must
// show the quote cells even when the change fails uses the two in turn.
BoardRow BuildBoardRow(const quotes::ArrayOfMnQuote& current,
                       const quotes::ArrayOfMnQuote& previous, std::size_t index,
                       char decimalSeparator);

} // namespace rates
