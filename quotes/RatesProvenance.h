#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quotes {

// The response header in which a gateway says where the prices of its answer
// come from; other SOAP clients ignore it, and a service without it says
// nothing of its prices.
inline constexpr std::string_view kRatesProvenanceHeader = "X-Rates-Provenance";
// A longer value is no value of this header at all.
inline constexpr std::size_t kMaxRatesProvenanceLength = 4096;

// Instruments of an answer priced from one set of one source.
struct ProvenanceGroup {
    // Its short name, "ECB".
    std::string source;
    // The day of the set, YYYY-MM-DD.
    std::string date;
    // The publisher should have published a newer set by now and has not
    // been reached.
    bool outOfDate = false;
    // MnInstrumentid values, in the header's order.
    std::vector<std::string> ids;
};

struct RatesProvenance {
    // The prices are simulated, from no source at all.
    bool simulated = false;
    std::vector<ProvenanceGroup> groups;

    // The first group that names the instrument, or null.
    const ProvenanceGroup* GroupOf(std::string_view instrumentId) const;
};

// Reads the header's value:
//     "simulated", or groups "NAME YYYY-MM-DD [out-of-date] ID,ID,..." joined by "; ".
// Groups and ids that do not parse are left out, so that a newer or broken
// gateway costs only what cannot be read. Nothing when the value says nothing
// that can be read: empty, longer than kMaxRatesProvenanceLength, or without
// one group that parses.
std::optional<RatesProvenance> ParseRatesProvenance(std::string_view value);

} // namespace quotes
