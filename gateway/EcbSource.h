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

struct EcbSourceOptions {
    static constexpr const char* kDefaultUrl =
        "https://www.ecb.europa.eu/stats/eurofxref/eurofxref-daily.xml";

    std::string url = kDefaultUrl;
    std::filesystem::path cacheFolder;
    FetchLimits limits;
    ScheduleSettings schedule;
    // The wall clock reads the publisher's calendar; the steady clock times
    // the pauses between attempts.
    std::function<WallClock::time_point()> clock = [] { return WallClock::now(); };
    std::function<SteadyClock::time_point()> steadyClock = [] { return SteadyClock::now(); };
    // Where the date changes and failed fetches are told, a line each (not
    // owned; null: nowhere).
    LogSink* log = nullptr;
    // Where each accepted set goes, and what the file of the last 90 days
    // fills while it reaches less far back (not owned; null: no history).
    RatesHistory* history = nullptr;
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
