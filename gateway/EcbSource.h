#pragma once

#include <filesystem>
#include <functional>
#include <ostream>
#include <string>

#include "gateway/FetchSchedule.h"
#include "gateway/PublisherSource.h"
#include "gateway/RatesFetcher.h"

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
};

// The gateway to the central bank's daily euro reference rates: every
// instrument of paper currencies, the metals left empty, as "ECB" in the
// provenance, on the bank's schedule of working days.
class EcbSource : public PublisherSource {
public:
    explicit EcbSource(EcbSourceOptions options);
};

} // namespace gateway
