#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "gateway/FetchSchedule.h"
#include "gateway/LogSink.h"
#include "gateway/PublisherSource.h"
#include "gateway/RatesFetcher.h"
#include "gateway/RatesHistory.h"
#include "gateway/ReferenceRates.h"

namespace gateway {

struct EcbSourceOptions : PublisherOptions {
    static constexpr const char* kDefaultUrl =
        "https://www.ecb.europa.eu/stats/eurofxref/eurofxref-daily.xml";

    std::string url = kDefaultUrl;
};

// The gateway to the central bank's daily euro reference rates: every
// instrument of paper currencies, the metals left empty, as "ECB" in the
// provenance, on the bank's calendar of TARGET days. A set that lacks more
// than half the currencies, or holds a rate outside 1e-6..1e7 or moved by
// more than a factor of three, is refused; one that lacks a few keeps their
// last rates, each with its own date.
class EcbSource : public PublisherSource {
public:
    explicit EcbSource(EcbSourceOptions options);

    // The set served, with the date of each rate kept from an earlier set.
    std::optional<ReferenceRates> Rates() const;

    // The file of the last 90 days beside the daily one: the daily URL with
    // its file name replaced.
    static std::string HistoryUrl(const std::string& dailyUrl);
    static constexpr const char* kHistoryFileName = "eurofxref-hist-90d.xml";
};

} // namespace gateway
