#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "quotes/mnQuote.h"

namespace rates {

// The rate of a pair code (source code followed by target code) from the bids
// of a snapshot: identity, direct quote, inverse quote, then the cross over
// USD, the first route that applies. Inverse and cross rates are rounded to
// four decimals; a direct rate keeps all its digits. A pair whose routes
// would never end (a currency without a way to USD, an empty snapshot, a
// short code) is worth 0. Throws numbers::ArithmeticError where the
// arithmetic fails, e.g. DivisionByZero for a zero bid on the inverse route.
double GetPairRate(const quotes::ArrayOfMnQuote& quotes, std::string_view pairCode);

// The lookup of GetPairRate and the instruments whose bids it took, in the
// order of the pair's legs (none for the identity). No rate where
// GetPairRate gives 0 for want of a route. Throws as GetPairRate does.
struct PairRateRoute {
    std::optional<double> rate;
    std::vector<std::string> instruments;
};
PairRateRoute TracePairRate(const quotes::ArrayOfMnQuote& quotes, std::string_view pairCode);

} // namespace rates
