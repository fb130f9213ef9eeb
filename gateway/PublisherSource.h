#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "gateway/FetchSchedule.h"
#include "gateway/LogSink.h"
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
    // The date of each slot's price that is older than date (from a rate
    // kept from an earlier set), "" for the others; no entries: none is.
    std::vector<std::string> slotDates;
    // The publisher's own figures behind the slots, by code, for the checks
    // of the next set; and the date of each that a later set lacked and that
    // was kept from an earlier one.
    std::map<std::string, double, std::less<>> figures;
    std::map<std::string, std::string, std::less<>> olderDates;
};

// Reads a file into its set. Throws RatesFileError.
using SetReader = std::function<PublishedSet(std::string_view bytes)>;
// Checks a set that is not older than the set in hand (null when there is
// none) and may complete it from that set; throws RatesFileError when it
// cannot be right.
using SetCheck = std::function<void(PublishedSet& set, const PublishedSet* inHand)>;

// What a publisher's record of its recent days gives: each day read as a
// daily file is, not yet checked, and one line for each day that could not
// be read, with why. A day left out stays missing; nothing is filled in.
struct PastDays {
    std::vector<PublishedSet> days;
    std::vector<std::string> refused;
};

// Fetches and reads a publisher's record of the days up to now; gives up
// soon after *cancel turns true. Throws FetchError or RatesFileError.
using PastReader =
    std::function<PastDays(WallClock::time_point now, const std::atomic<bool>* cancel)>;

// What the owner of a publisher's source gives it, whichever the publisher.
struct PublisherOptions {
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
    // Where each accepted set goes, under the publisher's name, and what the
    // publisher's record of its recent days fills while it reaches less far
    // back (not owned; null: no history).
    RatesHistory* history = nullptr;
};

struct PublisherSettings : PublisherOptions {
    explicit PublisherSettings(PublisherOptions options)
        : PublisherOptions(std::move(options)) {}

    // The publisher's short name in the answers' provenance ("ECB"); the
    // status names it in lower case.
    std::string name;
    // What the log calls a set ("reference rates").
    std::string setName;
    std::string url;
    std::string cacheFileName;
    // When the publisher's sets are due (null: the central bank's).
    std::shared_ptr<const PublicationCalendar> calendar;
    // While the publisher's days in the history reach less far back than
    // its wanted span at start, read after the first daily attempts until
    // it succeeds once; empty: never.
    PastReader past;
};

// A gateway to one publisher's file. Serves the last good set at once: from
// the cache at start, then from each good fetch. Fetches run on a thread of
// their own, so that no client waits for one; a fetch that brings nothing
// usable changes nothing and is told on the log. A set dated after the
// latest its calendar allows, older than the set in hand, or failing the
// publisher's own check is refused, and the status names it until a set is
// taken. With no good set at all it serves nothing (NoRatesError), never a
// guess.
class PublisherSource : public QuoteSource {
public:
    PublisherSource(PublisherSettings settings, SetReader reader, SetCheck check = nullptr);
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
    // Each call takes the locks it needs and no more.
    bool GuardsItself() const override { return true; }
    // The publisher's entry of the status: its name, the date of its set,
    // the last attempt and its outcome ("ok" only for a set taken and
    // cached), the last set refused and why, whether the set is out of date
    // and when the next attempt is due.
    std::string StatusEntry() const;

    // The date of the set served, if any.
    std::optional<std::string> Date() const;
    // The set served, if any.
    std::shared_ptr<const PublishedSet> Served() const;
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
    // Whether prices of that date are out of date at now.
    bool OutOfDateLocked(std::string_view date, WallClock::time_point now) const;
    std::string ProvenanceLocked(WallClock::time_point now) const;

    PublisherSettings m_settings;
    SetReader m_reader;
    SetCheck m_check;
    RatesFetcher m_fetcher;
    RatesCache m_cache;
    // Its attempts are guarded by m_mutex; its calendar needs no guard.
    FetchSchedule m_schedule;

    mutable std::mutex m_mutex;
    std::shared_ptr<const PublishedSet> m_served;
    std::optional<WallClock::time_point> m_lastAttempt;
    // The start of the latest attempt that brought a good file, newer or not.
    std::optional<WallClock::time_point> m_lastReached;
    std::optional<std::string> m_outcome;
    // The last set that was read but refused, and why; cleared by a set taken.
    std::optional<std::pair<std::string, std::string>> m_refused;
    // Until the publisher's record of its recent days has been read once
    // (fetch thread only).
    bool m_pastWanted = false;
    // The snapshot last handed out, kept while its set and its provenance hold.
    std::shared_ptr<const Snapshot> m_snapshot;
    std::shared_ptr<const PublishedSet> m_snapshotSet;
    // Whether the set's date, then each older date of its slots, was out of
    // date when the snapshot's provenance was made.
    std::vector<bool> m_snapshotOutOfDate;
    // The second of the clock, and the latest reach, that standing was worked
    // out for: it is worked out again at most once a second, or at once when
    // the publisher is reached.
    std::int64_t m_checkedSecond = 0;
    std::optional<WallClock::time_point> m_checkedReached;

    std::mutex m_threadMutex;
    std::condition_variable m_wake;
    std::atomic<bool> m_stopping{false};
    std::thread m_thread;
};

// One group of the provenance: "NAME DATE[ out-of-date] ID,ID,...", or empty
// when no slot holds a quote.
std::string ProvenanceGroup(std::string_view name, std::string_view date, bool outOfDate,
                            const std::vector<SourceSlot>& slots);

// The provenance of a set: a group of the set's date, then one for each
// older date of its slots, newest first; outOfDate tells of a date whether
// its prices are out of date. Empty when no slot holds a quote.
std::string ProvenanceOf(std::string_view name, const PublishedSet& set,
                         const std::function<bool(std::string_view date)>& outOfDate);

// Text as a JSON string, quotes included.
std::string JsonString(std::string_view text);

} // namespace gateway
