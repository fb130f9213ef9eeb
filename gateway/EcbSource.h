#pragma once

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "gateway/FetchSchedule.h"
#include "gateway/QuoteSource.h"
#include "gateway/RatesCache.h"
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
    std::function<WallClock::time_point()> clock = [] { return WallClock::now(); };
    // Where the date changes and failed fetches are told (not owned; null: nowhere).
    std::ostream* log = nullptr;
    // Where each accepted set goes, and what the file of the last 90 days
    // fills while it reaches less far back (not owned; null: no history).
    RatesHistory* history = nullptr;
};

// The gateway to the central bank's daily euro reference rates. Serves the
// last good set at once: from the cache at start, then from each good fetch.
// Fetches run on a thread of their own, so that no client waits for one; a
// fetch that brings nothing usable changes nothing and is told on the log.
// With no good set at all it serves nothing (NoRatesError), never a guess.
class EcbSource : public QuoteSource {
public:
    explicit EcbSource(EcbSourceOptions options);
    ~EcbSource() override;
    EcbSource(const EcbSource&) = delete;
    EcbSource& operator=(const EcbSource&) = delete;

    // Starts the fetch thread: a first attempt at once, then as the schedule says.
    void StartFetching();
    // One attempt now, on the caller's thread: what the fetch thread does.
    void FetchOnce();

    std::vector<SourceSlot> NextSnapshot(std::int32_t classId) override;
    std::string StatusJson() const override;

    // The date of the set served, if any.
    std::optional<std::string> Date() const;

    // The file of the last 90 days beside the daily one: the daily URL with
    // its file name replaced.
    static std::string HistoryUrl(const std::string& dailyUrl);
    static constexpr const char* kHistoryFileName = "eurofxref-hist-90d.xml";
    // The history's name for this source.
    static constexpr const char* kSourceName = "ECB";

private:
    struct Served {
        ReferenceRates rates;
        std::vector<SourceSlot> slots;
    };

    // Checks a parsed file against the set in hand and serves it; throws
    // RatesFileError when it must not replace that set.
    void Accept(ReferenceRates rates, WallClock::time_point now);
    void Tell(const std::string& line) const;
    void Run();
    // Fills the history from the 90-day file; throws FetchError or RatesFileError.
    void FetchHistory();

    EcbSourceOptions m_options;
    RatesFetcher m_fetcher;
    RatesFetcher m_historyFetcher;
    RatesCache m_cache;
    FetchSchedule m_schedule;

    mutable std::mutex m_mutex;
    std::shared_ptr<const Served> m_served;
    std::optional<WallClock::time_point> m_lastAttempt;
    std::optional<std::string> m_outcome;
    int m_misses = 0;
    // Until the 90-day file has been read once (fetch thread only).
    bool m_historyWanted = false;

    mutable std::mutex m_logMutex;
    std::mutex m_threadMutex;
    std::condition_variable m_wake;
    std::atomic<bool> m_stopping{false};
    std::thread m_thread;
};

} // namespace gateway
