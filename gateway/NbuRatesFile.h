#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "gateway/ReferenceRates.h"

namespace gateway {

// One entry of the National Bank of Ukraine's official rates: hryvnias for
// `units` units of the currency or metal (per troy ounce for XAU and XAG)
// on `date` (YYYY-MM-DD).
struct NbuRate {
    std::string code;
    double rate;
    int units;
    std::string date;
};

// The largest answer read; the daily file is under 16 KiB, a history of a
// quarter for one code about as much.
inline constexpr std::size_t kNbuMaxBytes = std::size_t{1} << 20;

// Reads the bank's JSON answer, the daily file or the history of one code:
// an array of objects with "cc", "rate", "exchangedate" (DD.MM.YYYY) and,
// where given, "units" (1 otherwise); other members are skipped. The reader
// runs without recursion and refuses nesting deeper than any answer of the
// bank, so that a hostile file can neither overflow the stack nor fill the
// memory beyond its own size. Throws RatesFileError with a short reason for
// anything else, an empty array included.
std::vector<NbuRate> ParseNbuRates(std::string_view json);

} // namespace gateway
