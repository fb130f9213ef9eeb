#pragma once

#include <array>
#include <string_view>

namespace rates {

// The currencies offered for conversion, in the order of the selectors; a
// saved selection is an index into this list.
inline constexpr std::array<std::string_view, 18> kCurrencyCodes = {
    "AUD", "CAD", "CHF", "EUR", "GBP", "HKD", "JPY", "MXN", "NOK",
    "NZD", "PLN", "SEK", "SGD", "TRY", "USD", "XAG", "XAU", "ZAR"};

// The one cross currency of the pair rate lookup.
inline constexpr std::string_view kCrossCurrency = "USD";

} // namespace rates
