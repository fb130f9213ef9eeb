#include "rates/PairRate.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "numbers/Arithmetic.h"
#include "numbers/NumberText.h"
#include "rates/CurrencyCodes.h"

namespace rates {
namespace {

constexpr std::size_t kCodeLength = 3;

std::string_view BaseCode(std::string_view pairCode) {
    return pairCode.substr(0, kCodeLength);
}

std::string_view QuoteCode(std::string_view pairCode) {
    return pairCode.size() > kCodeLength ? pairCode.substr(kCodeLength, kCodeLength)
                                         : std::string_view();
}

std::string Joined(std::string_view first, std::string_view second) {
    std::string code(first);
    code += second;
    return code;
}

// First whole, case-sensitive match from the start; empty slots match nothing.
const quotes::mnQuote* FindQuote(const quotes::ArrayOfMnQuote& quotes, std::string_view id) {
    for (const quotes::QuoteSlot& slot : quotes) {
        if (slot && slot->MnInstrumentid == id) {
            return slot.get();
        }
    }
    return nullptr;
}

// The four routes in order. They recur only through the cross legs, and only
// on codes built from pieces of the pair code and USD, so they end unless a
// leg asks again for a code still being resolved above it; from there the
// same steps would repeat for ever, so such a pair has no rate (nullopt).
// Errors of a leg computed before that point still reach the caller.
// Each instrument whose bid a route takes is added to `used`.
std::optional<double> RateByRoutes(const quotes::ArrayOfMnQuote& quotes, std::string_view pairCode,
                                   std::vector<std::string>& pending,
                                   std::vector<std::string>& used) {
    const std::string_view base = BaseCode(pairCode);
    const std::string_view quote = QuoteCode(pairCode);
    if (base == quote) {
        return 1.0;
    }
    if (const quotes::mnQuote* direct = FindQuote(quotes, pairCode)) {
        used.push_back(direct->MnInstrumentid);
        return direct->MnBid;
    }
    if (const quotes::mnQuote* inverse = FindQuote(quotes, Joined(quote, base))) {
        used.push_back(inverse->MnInstrumentid);
        return numbers::RoundToFourDecimals(numbers::CheckedQuotient(1.0L, inverse->MnBid));
    }
    if (std::find(pending.begin(), pending.end(), pairCode) != pending.end()) {
        return std::nullopt;
    }
    pending.emplace_back(pairCode);
    const std::optional<double> toCross =
        RateByRoutes(quotes, Joined(base, kCrossCurrency), pending, used);
    const std::optional<double> fromCross =
        toCross ? RateByRoutes(quotes, Joined(kCrossCurrency, quote), pending, used) : std::nullopt;
    pending.pop_back();
    if (!fromCross) {
        return std::nullopt;
    }
    return numbers::RoundToFourDecimals(numbers::CheckedProduct(*toCross, *fromCross));
}

} // namespace

double GetPairRate(const quotes::ArrayOfMnQuote& quotes, std::string_view pairCode) {
    return TracePairRate(quotes, pairCode).rate.value_or(0.0);
}

PairRateRoute TracePairRate(const quotes::ArrayOfMnQuote& quotes, std::string_view pairCode) {
    std::vector<std::string> pending;
    PairRateRoute route;
    route.rate = RateByRoutes(quotes, pairCode, pending, route.instruments);
    return route;
}

} // namespace rates
