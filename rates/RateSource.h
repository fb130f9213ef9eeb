#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "quotes/RatesProvenance.h"
#include "quotes/mnQuote.h"

namespace rates {

// The line under the rate sentence: where the rate of the pair comes from.
struct RateSourceLine {
    std::string text;
    // Out-of-date or simulated prices, which the card says in its warning
    // colour.
    bool warning = false;

    bool operator==(const RateSourceLine&) const = default;
};

// For the instruments that the pair's lookup takes (GetPairRate: direct,
// inverse or across USD), in the order of its legs, each distinct source and
// date once: "Rates: ECB 2026-12-31, NBU 2027-01-03", with " (out of date)"
// after the date of a set that is. Simulated prices say so whatever the
// pair. A pair without a rate because the service sent no quote for a
// currency: "No price for XAU from this service". Empty without a
// provenance (a service that tells nothing of its prices), for the identity,
// for a short pair code, and where none of the instruments taken is named.
// Throws as GetPairRate does.
RateSourceLine DescribeRateSource(const quotes::ArrayOfMnQuote& quotes,
                                  const std::optional<quotes::RatesProvenance>& provenance,
                                  std::string_view pairCode);

} // namespace rates
