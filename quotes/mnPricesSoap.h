#pragma once

#include <cstdint>
#include <string>

#include "quotes/mnQuote.h"

namespace quotes {

// The quote service as its callers see it. Calls are synchronous; on failure
// they throw and deliver nothing, so a caller's stored data stays as it was.
class mnPricesSoap {
public:
    virtual ~mnPricesSoap() = default;

    // The class id travels as "_MnClassID" on the wire.
    virtual ArrayOfMnQuote MnGetQuotes(std::int32_t mnClassId) = 0;
    // Null when the server answers with no record.
    virtual QuoteSlot MnGetQuotesByInstrument(std::int32_t mnClassId,
                                              const std::string& instrumentId) = 0;
};

} // namespace quotes
