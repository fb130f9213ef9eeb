/*
 * Words the line that tells where a pair's rate comes from. DescribeRateSource first settles the
 * cases that need no lookup, then runs TracePairRate. Without a rate, Unpriced finds the
 * currencies to name and NoPriceLine words them; with one, the instruments used are mapped to
 * their provenance groups, and each source and date is written once. Nothing is kept between
 * calls.
 */
#include "rates/RateSource.h"

#include <algorithm>
#include <vector>

#include "rates/CurrencyCodes.h"
#include "rates/PairRate.h"

namespace rates {

namespace {

constexpr std::size_t kCodeLength = 3;
constexpr std::string_view kSimulatedText = "SIMULATED PRICES, NOT REAL RATES";

bool Quoted(const quotes::ArrayOfMnQuote& quotes, const std::string& id) {
    return std::ranges::any_of(
        quotes, [&](const quotes::QuoteSlot& slot) { return slot && slot->MnInstrumentid == id; });
}

// A currency of the pair that the answer does not price against USD in
// either order: with it, no route of the lookup ends.
std::vector<std::string> Unpriced(const quotes::ArrayOfMnQuote& quotes, std::string_view pairCode) {
    std::vector<std::string> codes;
    for (const std::string_view code :
         {pairCode.substr(0, kCodeLength), pairCode.substr(kCodeLength, kCodeLength)}) {
        const std::string currency(code);
        const std::string cross(kCrossCurrency);
        // USD needs no quote against itself. For EURXAU with only EURUSD quoted, just XAU is
        // listed.
        if (currency != cross && !Quoted(quotes, currency + cross) &&
            !Quoted(quotes, cross + currency) &&
            std::ranges::find(codes, currency) == codes.end()) {
            codes.push_back(currency);
        }
    }
    return codes;
}

RateSourceLine NoPriceLine(const std::vector<std::string>& codes) {
    std::string text = "No price for ";
    for (std::size_t i = 0; i < codes.size(); ++i) {
        text += (i == 0 ? "" : " and ") + codes[i];
    }
    return {text + " from this service", false};
}

} // namespace

RateSourceLine DescribeRateSource(const quotes::ArrayOfMnQuote& quotes,
                                  const std::optional<quotes::RatesProvenance>& provenance,
                                  std::string_view pairCode) {
    if (!provenance) {
        return {};
    }
    if (provenance->simulated) {
        return {std::string(kSimulatedText), true};
    }
    // The lookup takes short codes, but Unpriced cuts the pair at fixed positions, and substr
    // throws when the start lies beyond the end.
    if (pairCode.size() != 2 * kCodeLength) {
        return {};
    }
    const PairRateRoute route = TracePairRate(quotes, pairCode);
    if (!route.rate) {
        const std::vector<std::string> codes = Unpriced(quotes, pairCode);
        return codes.empty() ? RateSourceLine{} : NoPriceLine(codes);
    }
    // Each set once, in the order its first instrument comes in the lookup.
    std::vector<const quotes::ProvenanceGroup*> sets;
    for (const std::string& instrument : route.instruments) {
        const quotes::ProvenanceGroup* group = provenance->GroupOf(instrument);
        // An instrument no group names is passed over; if that leaves no set, the line stays
        // empty, as it does for the identity, which uses no instruments.
        if (group == nullptr) {
            continue;
        }
        // Compared by source and date rather than by pointer, because separate groups may belong
        // to one set.
        const auto same = std::ranges::find_if(sets, [&](const quotes::ProvenanceGroup* set) {
            return set->source == group->source && set->date == group->date;
        });
        if (same == sets.end()) {
            sets.push_back(group);
        }
    }
    if (sets.empty()) {
        return {};
    }
    RateSourceLine line{"Rates: ", false};
    for (std::size_t i = 0; i < sets.size(); ++i) {
        // Two groups of one set that disagree on its age: out of date wins.
        const bool outOfDate = std::ranges::any_of(provenance->groups, [&](const auto& group) {
            return group.outOfDate && group.source == sets[i]->source &&
                   group.date == sets[i]->date;
        });
        line.text += (i == 0 ? "" : ", ") + sets[i]->source + " " + sets[i]->date +
                     (outOfDate ? " (out of date)" : "");
        // One set out of date is enough to make the whole line a warning.
        line.warning = line.warning || outOfDate;
    }
    return line;
}

} // namespace rates
