#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "gateway/FetchSchedule.h"
#include "gateway/QuoteSource.h"
#include "gateway/RatesCache.h"
#include "gateway/RatesFetcher.h"
#include "gateway/RatesHistory.h"

namespace gateway {

// What a source with no set answers every call with.
inline constexpr const char* kNoRatesMessage = "No reference rates are available yet";

// What one good file of a publisher gives: the date of its set and the
// slots of quote class 1, empty where the publisher prices nothing.
struct PublishedSet {
    std::string date;
    std::vector<SourceSlot> slots;
};

// Reads a file into its set, checked against the set in hand (null when
// there is none). Throws RatesFileError.
using SetReader = std::function<PublishedSet(std::string_view bytes, const PublishedSet* inHand)>;

// What a publisher's record of its recent days gives: the days that passed
// the checks of a daily set, and one line for each day left out, with why.
// A day left out stays missing; nothing is filled in.
struct PastDays {
    std::vector<HistoryDaySet> days;
    std::vector<std::string> refused;
};

// Fetches and reads a publisher's record of the days up to now, checked
// against the set in hand (null when there is none); gives up soon after
// *cancel turns true. Throws FetchError or RatesFileError.
using PastReader = std::function<PastDays(
    WallClock::time_point now, const std::atomic<bool>* cancel, const PublishedSet* inHand)>;

struct PublisherSettings {
    // The publisher's short name in the answers' provenance ("ECB"); the
    // status names it in lower case.
    std::string name;
    // What the log calls a set ("reference rates").
    std::string setName;
    std::string url;
    std::filesystem::path cacheFolder;
    std::string cacheFileName;
    FetchLimits limits;
    ScheduleSettings schedule;
    PublicationTimes publications = FetchSchedule::CentralBank();
    std::function<WallClock::time_point()> clock = [] { return WallClock::now(); };
    // Where the date changes and failed fetches are told (not owned; null: nowhere).
    std::ostream* log = nullptr;
    // Where each accepted set goes, under the publisher's name (not owned;
    // null: no history).
    RatesHistory* history = nullptr;
    // While the publisher's days in the history reach less far back than
    // its wanted span at start, read after the first daily attempts until
    // it succeeds once; empty: never.
    PastReader past;
};

// A gateway to one publisher's file. Serves the last good set at once: from
// the cache at start, then from each good fetch. Fetches run on a thread of
// their own, so that no client waits for one; a fetch that brings nothing
// usable changes nothing and is told on the log. With no good set at all it
// serves nothing (NoRatesError), never a guess.
class PublisherSource : public QuoteSource {
public:
    PublisherSource(PublisherSettings settings, SetReader reader);
    ~PublisherSource() override;
    PublisherSource(const PublisherSource&) = delete;
    PublisherSource& operator=(const PublisherSource&) = delete;

    // Starts the fetch thread: a first attempt at once, then as the schedule says.
    void StartFetching();
    // One attempt now, on the caller's thread: what the fetch thread does.
    void FetchOnce();

    std::shared_ptr<const Snapshot> NextSnapshot(std::int32_t classId) override;
    // {"sources":[StatusEntry()]}
    std::string StatusJson() const override;
    // The publisher's entry of the status: its name, the date of its set,
    // the last attempt and its outcome, whether the set is out of date and
    // when the next attempt is due.
    std::string StatusEntry() const;

    // The date of the set served, if any.
    std::optional<std::string> Date() const;
    // Whether the publisher should have published a newer set by now and has
    // not been reached since; never for a source with no set.
    bool OutOfDate() const;

private:
    // Checks a parsed set against the set in hand and serves it; throws
    // RatesFileError when it must not replace that set.
    void Accept(PublishedSet set, WallClock::time_point now);
    void Tell(const std::string& line) const;
    void Run();
    // Fills the history from the publisher's record of its recent days.
    void FetchPast();
    bool OutOfDateLocked(WallClock::time_point now) const;

    PublisherSettings m_settings;
    SetReader m_reader;
    RatesFetcher m_fetcher;
    RatesCache m_cache;
    FetchSchedule m_schedule;

    mutable std::mutex m_mutex;
    std::shared_ptr<const PublishedSet> m_served;
    std::optional<WallClock::time_point> m_lastAttempt;
    // The start of the latest attempt that brought a good file, newer or not.
    std::optional<WallClock::time_point> m_lastReached;
    std::optional<std::string> m_outcome;
    int m_misses = 0;
    // Until the publisher's record of its recent days has been read once
    // (fetch thread only).
    bool m_pastWanted = false;
    // The snapshot last handed out, kept while its set and its flag hold.
    std::shared_ptr<const Snapshot> m_snapshot;
    std::shared_ptr<const PublishedSet> m_snapshotSet;
    bool m_snapshotOutOfDate = false;

    mutable std::mutex m_logMutex;
    std::mutex m_threadMutex;
    std::condition_variable m_wake;
    std::atomic<bool> m_stopping{false};
    std::thread m_thread;
};

// One group of the provenance: "NAME DATE[ out-of-date] ID,ID,...", or empty
// when no slot holds a quote.
std::string ProvenanceGroup(std::string_view name, std::string_view date, bool outOfDate,
                            const std::vector<SourceSlot>& slots);

// Text as a JSON string, quotes included.
std::string JsonString(std::string_view text);

} // namespace gateway
