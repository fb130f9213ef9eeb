#pragma once

#include <vector>

#include "gateway/QuoteSource.h"
#include "gateway/ReferenceRates.h"

namespace gateway {

// The 28 instruments of quote class 1, in the simulated feed's order,
// derived from a day's euro reference rates: the mid of a pair AAABBB is
// (BBB per euro) / (AAA per euro), rounded as dealers quote. A reference
// rate has no spread, so bid, ask, high, low and close are all that mid.
// An instrument whose currency the day lacks is an empty slot, and so are
// the metals, which the central bank does not publish.
std::vector<SourceSlot> DeriveReferenceQuotes(const ReferenceRates& rates);

} // namespace gateway
