#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "gateway/FetchSchedule.h"
#include "gateway/LogSink.h"
#include "gateway/QuoteSource.h"
#include "gateway/RatesCache.h"
#include "quotes/mnQuote.h"

namespace gateway {

// One day's instruments from one source: the 28 slots of quote class 1 in
// feed order, an empty slot where that source has no price.
struct HistoryDaySet {
    std::string date; // YYYY-MM-DD
    std::vector<SourceSlot> slots;
};

// The days the gateway has seen, each with its 28 instruments, kept in a
// cache file of its own so that a restart without the publishers keeps them.
// Each source adds its days; a day holds what every source gave for it, so
// the currencies of one publisher and the metals of another meet in one
// day. Days that never came are missing and stay so: nothing is filled in.
// Safe to use from several threads.
class RatesHistory {
public:
    static constexpr const char* kFileName = "rates-history.csv";
    // The newest days kept: a year of calendar days covers every span asked.
    static constexpr std::size_t kMaxDays = 366;
    // The span the history should reach back at least, in calendar days.
    static constexpr int kWantedDays = 90;
    // The longest span an answer covers, in calendar days.
    static constexpr int kMaxSpan = 366;
    // A cache line is some 35 bytes and a year holds at most kMaxDays days
    // of 28 instruments from two sources; a larger file is not ours.
    static constexpr std::size_t kMaxCacheBytes = std::size_t{1} << 20;

    // Loads the cache file from the folder; a file that is not wholly ours
    // is not used, and is told on the log (not owned; null: nowhere).
    RatesHistory(std::filesystem::path folder, std::function<WallClock::time_point()> clock,
                 LogSink* log = nullptr);

    // Merges the days of one source (1 to 8 capitals, "ECB"): its
    // instruments on each day replace those it gave for that day before,
    // those of other sources stay. Where two sources price one instrument,
    // the source first in alphabetical order is served. A day dated after
    // tomorrow, or not of 28 slots, is refused and told. The cache is
    // rewritten when anything changed.
    void Add(std::string_view source, const std::vector<HistoryDaySet>& days);

    // Whether the days a source gave reach less far back from today than the
    // wanted span (allowing for a few days without publication at its
    // start): each source fills its own instruments' past.
    bool IsShort(std::string_view source) const;
    // The dates kept, oldest first.
    std::vector<std::string> Dates() const;
    // The day's instruments as served, or an empty array for a missing day.
    quotes::ArrayOfMnQuote Instruments(std::string_view date) const;

    // "YYYY-MM-DD,rate\n" for each day kept among the last `span` calendar
    // days up to today, oldest first: the pair's rate as the window's
    // lookup finds it on that day's instruments. A day on which the pair has
    // no rate is left out. span runs from 1 to kMaxSpan.
    std::string PairLines(std::string_view pair, int span) const;

    const RatesCache& cache() const { return m_cache; }

private:
    struct Day {
        // By source, in alphabetical order.
        std::map<std::string, std::vector<SourceSlot>, std::less<>> bySource;
        // What is served: for each slot, the first source's price.
        quotes::ArrayOfMnQuote merged;
    };
    // Keys are dates; in text order they are in time order.
    using Days = std::map<std::string, std::shared_ptr<const Day>, std::less<>>;

    static std::shared_ptr<const Day> Merged(Day day);
    std::string Serialized(const Days& days) const;
    void Load();
    void Tell(const std::string& line) const;
    std::chrono::sys_days Today() const;

    RatesCache m_cache;
    std::function<WallClock::time_point()> m_clock;
    LogSink* m_log;

    mutable std::mutex m_mutex;
    std::shared_ptr<const Days> m_days;
    // One writer of the cache at a time, in the order of the changes.
    std::mutex m_storeMutex;
};

} // namespace gateway
