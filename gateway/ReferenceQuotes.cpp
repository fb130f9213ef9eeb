/*
 * Turns a day's per-euro rates into one slot per feed instrument, with PerEuro looking up both
 * halves of each pair.
 */
#include "gateway/ReferenceQuotes.h"

#include <optional>
#include <string_view>

#include "gateway/QuoteFeed.h"

namespace gateway {

namespace {

constexpr std::size_t kCodeLength = 3;
constexpr std::string_view kEuro = "EUR";

bool IsMetal(std::string_view code) {
    return code == "XAU" || code == "XAG";
}

std::optional<double> PerEuro(const ReferenceRates& rates, std::string_view code) {
    if (code == kEuro) {
        return 1.0;
    }
    // Refused before the lookup, so metals stay empty even if perEuro holds them.
    if (IsMetal(code)) {
        return std::nullopt;
    }
    const auto found = rates.perEuro.find(code);
    if (found == rates.perEuro.end()) {
        return std::nullopt;
    }
    return found->second;
}

} // namespace

std::vector<SourceSlot> DeriveReferenceQuotes(const ReferenceRates& rates) {
    std::vector<SourceSlot> slots;
    for (const std::string& id : QuoteFeed::InstrumentIds()) {
        const std::string_view pair = id;
        const std::optional<double> base = PerEuro(rates, pair.substr(0, kCodeLength));
        const std::optional<double> quote = PerEuro(rates, pair.substr(kCodeLength, kCodeLength));
        // The empty slot keeps positions in step with InstrumentIds; skipping it would shift all
        // later instruments.
        if (!base || !quote) {
            slots.emplace_back(std::nullopt);
            continue;
        }
        // With 1.10 USD and 165 JPY per euro, USDJPY is 165 / 1.10 = 150.
        const double mid = RoundPrice(*quote / *base);
        slots.emplace_back(quotes::mnQuote{id, mid, mid, mid, mid, mid});
    }
    return slots;
}

} // namespace gateway
