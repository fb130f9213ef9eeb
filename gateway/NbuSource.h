#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "gateway/FetchSchedule.h"
#include "gateway/LogSink.h"
#include "gateway/PublisherSource.h"
#include "gateway/RatesFetcher.h"
#include "gateway/RatesHistory.h"

namespace gateway {

struct NbuSourceOptions : PublisherOptions {
    static constexpr const char* kDefaultBase = "https://bank.gov.ua";
    // The daily file under the base address.
    static constexpr const char* kDailyPath = "/NBUStatService/v1/statdirectory/exchange?json";
    static constexpr const char* kCacheFileName = "nbu-exchange.json";
    // The prices of one code over a span of days under the base address.
    static constexpr const char* kSitePath = "/NBU_Exchange/exchange_site";
    // A quarter of one code is some 20 KiB.
    static constexpr std::size_t kMaxSiteBytes = std::size_t{256} * 1024;

    // The bank's address, scheme and host (and port); the path is added.
    std::string base = kDefaultBase;
};

// The gateway to the National Bank of Ukraine's official daily rates, for
// gold and silver: XAUUSD and XAGUSD from the hryvnia prices of a troy
// ounce and of a US dollar in the same file, every other instrument left
// empty; "NBU" in the provenance. The bank fixes each day's rates the
// afternoon before and answers every day of the week. A metal that moved by
// more than a factor of three from the last good set (a file in other units)
// is refused. The bank's days in the history are those with all three
// prices, each checked as a daily set is.
class NbuSource : public PublisherSource {
public:
    explicit NbuSource(NbuSourceOptions options);

    // The address of the daily file under a base address.
    static std::string DailyUrl(const std::string& base);
    // The address of the prices of one code ("xau") from the day `first` to
    // the day `last` (YYYYMMDD, both included), oldest first.
    static std::string SiteUrl(const std::string& base, std::string_view code,
                               std::string_view first, std::string_view last);
    // The bank's calendar: a set for every day, due from midnight UTC (by
    // then it applies in Kyiv, which is always ahead), and given from the
    // afternoon before, when it is fixed: a set dated tomorrow is no fault.
    static std::shared_ptr<const PublicationCalendar> Calendar();
};

} // namespace gateway
