#pragma once

#include <filesystem>
#include <functional>
#include <ostream>
#include <string>

#include "gateway/FetchSchedule.h"
#include "gateway/PublisherSource.h"
#include "gateway/RatesFetcher.h"
#include "gateway/RatesHistory.h"

namespace gateway {

struct EcbSourceOptions {
    static constexpr const char* kDefaultUrl =
        "https://www.ecb.europa.eu/stats/eurofxref/eurofxref-daily.xml";

    std::string url = kDefaultUrl;
    std::filesystem::path cacheFolder;
    FetchLimits limits;
    ScheduleSettings schedule;
    std::function<WallClock::time_point()> clock = [] { return WallClock::now(); };
    // Where the date changes and failed fetches are told (not owned; null: nowhere).
    std::ostream* log = nullptr;
    // Where each accepted set goes, and what the file of the last 90 days
    // fills while it reaches less far back (not owned; null: no history).
    RatesHistory* history = nullptr;
};

// The gateway to the central bank's daily euro reference rates: every
// instrument of paper currencies, the metals left empty, as "ECB" in the
// provenance, on the bank's schedule of working days.
class EcbSource : public PublisherSource {
public:
    explicit EcbSource(EcbSourceOptions options);

    // The file of the last 90 days beside the daily one: the daily URL with
    // its file name replaced.
    static std::string HistoryUrl(const std::string& dailyUrl);
    static constexpr const char* kHistoryFileName = "eurofxref-hist-90d.xml";
};

} // namespace gateway
