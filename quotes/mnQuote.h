#pragma once

#include <memory>
#include <string>
#include <vector>

namespace quotes {

// One instrument's prices as the quote service sends them. Only the id, the
// bid and the ask are read by the rates engine; the rest is carried along.
// Text is held as UTF-8.
struct mnQuote {
    std::string MnInstrumentid;
    double MnBid = 0.0;
    double MnAsk = 0.0;
    double MnHigh = 0.0;
    double MnLow = 0.0;
    double MnClose = 0.0;
};

// A slot of a snapshot: a record, or null where the server sent a nil item.
// Two slots may share one record (multi-reference encoding).
using QuoteSlot = std::shared_ptr<const mnQuote>;

// One answer of the server, in the server's order: no sorting, no
// de-duplication, no length limit.
using ArrayOfMnQuote = std::vector<QuoteSlot>;

// An immutable snapshot shared by reference; never null (an unfilled or
// empty answer is an empty array).
using QuoteSnapshot = std::shared_ptr<const ArrayOfMnQuote>;

} // namespace quotes
