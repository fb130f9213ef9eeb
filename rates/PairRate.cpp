#include "rates/PairRate.h"

#include <algorithm>
#include <string>
#include <vector>

#include "rates/Arithmetic.h"
#include "rates/CurrencyCodes.h"
#include "rates/NumberText.h"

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

// The routes recur only through the cross legs, and only on codes built from
// pieces of the pair code and USD, so they end unless a leg asks again for a
// code that is still being resolved above it; from there the same steps
// would repeat for ever. This walks the routes without computing and reports
// whether they end.
bool RoutesEnd(const quotes::ArrayOfMnQuote& quotes, std::string_view pairCode,
               std::vector<std::string>& pending) {
    const std::string_view base = BaseCode(pairCode);
    const std::string_view quote = QuoteCode(pairCode);
    if (base == quote || FindQuote(quotes, pairCode) || FindQuote(quotes, Joined(quote, base))) {
        return true;
    }
    if (std::find(pending.begin(), pending.end(), pairCode) != pending.end()) {
        return false;
    }
    pending.emplace_back(pairCode);
    const bool ends = RoutesEnd(quotes, Joined(base, kCrossCurrency), pending) &&
                      RoutesEnd(quotes, Joined(kCrossCurrency, quote), pending);
    pending.pop_back();
    return ends;
}

// The four routes; called only where RoutesEnd has found that they end.
double RateByRoutes(const quotes::ArrayOfMnQuote& quotes, std::string_view pairCode) {
    const std::string_view base = BaseCode(pairCode);
    const std::string_view quote = QuoteCode(pairCode);
    if (base == quote) {
        return 1.0;
    }
    if (const quotes::mnQuote* direct = FindQuote(quotes, pairCode)) {
        return direct->MnBid;
    }
    if (const quotes::mnQuote* inverse = FindQuote(quotes, Joined(quote, base))) {
        return RoundToFourDecimals(CheckedQuotient(1.0L, inverse->MnBid));
    }
    const double toCross = RateByRoutes(quotes, Joined(base, kCrossCurrency));
    const double fromCross = RateByRoutes(quotes, Joined(kCrossCurrency, quote));
    return RoundToFourDecimals(CheckedProduct(toCross, fromCross));
}

} // namespace

double GetPairRate(const quotes::ArrayOfMnQuote& quotes, std::string_view pairCode) {
    std::vector<std::string> pending;
    if (!RoutesEnd(quotes, pairCode, pending)) {
        return 0.0;
    }
    return RateByRoutes(quotes, pairCode);
}

} // namespace rates
