/*
 * Builds the texts of the rates display from snapshots that the caller passes in, keeping no
 * state. A board row is made in two steps, the quote cells from the current snapshot and the
 * change cell from both, and each step can also be called alone. Missing data gives empty cells,
 * not an error.
 */
#include "rates/RatesBoard.h"

#include "numbers/Arithmetic.h"
#include "numbers/NumberText.h"

namespace rates {
namespace {

// An index past the end and a nil slot both give null, so callers need one check. The pointer is
// borrowed from the snapshot.
const quotes::mnQuote* EntryAt(const quotes::ArrayOfMnQuote& snapshot, std::size_t index) {
    return index < snapshot.size() ? snapshot[index].get() : nullptr;
}

} // namespace

std::string RateSentence(std::string_view from, std::string_view to, double rate,
                         char decimalSeparator) {
    std::string sentence = "1 ";
    sentence += from;
    sentence += " = ";
    sentence += numbers::NumberToText(rate, decimalSeparator);
    sentence += ' ';
    sentence += to;
    return sentence;
}

BoardRow BoardQuoteCells(const quotes::ArrayOfMnQuote& current, std::size_t index,
                         char decimalSeparator) {
    const quotes::mnQuote* quote = EntryAt(current, index);
    if (!quote) {
        return {};
    }
    return {quote->MnInstrumentid,
            numbers::NumberToText(quote->MnBid, decimalSeparator),
            numbers::NumberToText(quote->MnAsk, decimalSeparator),
            {}};
}

std::string BoardChangeCell(const quotes::ArrayOfMnQuote& current,
                            const quotes::ArrayOfMnQuote& previous, std::size_t index,
                            char decimalSeparator) {
    const quotes::mnQuote* now = EntryAt(current, index);
    const quotes::mnQuote* before = EntryAt(previous, index);
    // The snapshots may differ in length, so a row can show prices and still have no change.
    if (!now || !before) {
        return {};
    }
    return numbers::NumberToText(
        numbers::RoundToFourDecimals(numbers::CheckedDifference(before->MnBid, now->MnBid)),
        decimalSeparator);
}

BoardRow BuildBoardRow(const quotes::ArrayOfMnQuote& current,
                       const quotes::ArrayOfMnQuote& previous, std::size_t index,
                       char decimalSeparator) {
    BoardRow row = BoardQuoteCells(current, index, decimalSeparator);
    row.change = BoardChangeCell(current, previous, index, decimalSeparator);
    return row;
}

} // namespace rates
