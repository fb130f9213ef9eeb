#include "gateway/PublisherSource.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <set>

#include "gateway/QuoteFeed.h"
#include "gateway/ReferenceRates.h"

namespace gateway {

namespace {

// A wait is cut into pieces of this length, so that a jump of the wall
// clock (a suspended machine waking up) is noticed.
constexpr std::chrono::minutes kLongestWait{10};

std::string JsonOrNull(const std::optional<std::string>& text) {
    return text ? JsonString(*text) : "null";
}

std::string IsoTime(WallClock::time_point time) {
    const auto seconds = std::chrono::floor<std::chrono::seconds>(time);
    const auto day = std::chrono::floor<std::chrono::days>(seconds);
    const std::chrono::hh_mm_ss clock(seconds - day);
    char text[16];
    std::snprintf(text, sizeof text, "T%02d:%02d:%02dZ", static_cast<int>(clock.hours().count()),
                  static_cast<int>(clock.minutes().count()),
                  static_cast<int>(clock.seconds().count()));
    return FetchSchedule::DayOf(time) + text;
}

// The kept rates of a set, "GBP of 2026-12-14, ...".
std::string KeptList(const PublishedSet& set) {
    std::string list;
    for (const auto& [code, date] : set.olderDates) {
        list.append(list.empty() ? "" : ", ").append(code).append(" of ").append(date);
    }
    return list;
}

bool SameQuote(const SourceSlot& a, const SourceSlot& b) {
    if (!a || !b) {
        return !a && !b;
    }
    return a->MnInstrumentid == b->MnInstrumentid && a->MnBid == b->MnBid && a->MnAsk == b->MnAsk &&
           a->MnHigh == b->MnHigh && a->MnLow == b->MnLow && a->MnClose == b->MnClose;
}

// Whether two sets serve the same: the same file fetched again is.
bool SameSet(const PublishedSet& a, const PublishedSet& b) {
    return a.date == b.date && a.slotDates == b.slotDates && a.figures == b.figures &&
           a.olderDates == b.olderDates &&
           std::equal(a.slots.begin(), a.slots.end(), b.slots.begin(), b.slots.end(), SameQuote);
}

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// A set's own prices for the history under its date; a price kept from an
// earlier set is there under its own date already.
HistoryDaySet HistoryDayOf(const PublishedSet& set) {
    HistoryDaySet day{set.date, set.slots};
    for (std::size_t at = 0; at < set.slotDates.size() && at < day.slots.size(); ++at) {
        if (!set.slotDates[at].empty()) {
            day.slots[at].reset();
        }
    }
    return day;
}

} // namespace

std::string JsonString(std::string_view text) {
    std::string quoted = "\"";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            quoted += '\\';
            quoted += c;
        } else if (byte < 0x20 || byte == 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
            quoted += escaped;
        } else {
            quoted += c;
        }
    }
    return quoted + '"';
}

std::string ProvenanceGroup(std::string_view name, std::string_view date, bool outOfDate,
                            const std::vector<SourceSlot>& slots) {
    std::string ids;
    for (const SourceSlot& slot : slots) {
        if (slot) {
            ids += (ids.empty() ? "" : ",") + slot->MnInstrumentid;
        }
    }
    if (ids.empty()) {
        return {};
    }
    return std::string(name) + ' ' + std::string(date) + (outOfDate ? " out-of-date " : " ") + ids;
}

std::string ProvenanceOf(std::string_view name, const PublishedSet& set,
                         const std::function<bool(std::string_view date)>& outOfDate) {
    std::set<std::string, std::greater<>> dates{set.date};
    for (const std::string& date : set.slotDates) {
        if (!date.empty()) {
            dates.insert(date);
        }
    }
    std::string provenance;
    for (const std::string& date : dates) {
        std::vector<SourceSlot> ofDate(set.slots.size());
        for (std::size_t at = 0; at < set.slots.size(); ++at) {
            const bool older = at < set.slotDates.size() && !set.slotDates[at].empty();
            if ((older ? set.slotDates[at] : set.date) == date) {
                ofDate[at] = set.slots[at];
            }
        }
        const std::string group = ProvenanceGroup(name, date, outOfDate(date), ofDate);
        if (!group.empty()) {
            provenance += (provenance.empty() ? "" : "; ") + group;
        }
    }
    return provenance;
}

PublisherSource::PublisherSource(PublisherSettings settings, SetReader reader, SetCheck check)
    : m_settings(std::move(settings))
    , m_reader(std::move(reader))
    , m_check(std::move(check))
    , m_fetcher(m_settings.url, m_settings.limits)
    // A file larger than any fetch brings was not written by this source.
    , m_cache(m_settings.cacheFolder, m_settings.cacheFileName, m_settings.limits.maxBytes)
    , m_schedule(m_settings.schedule, m_settings.calendar) {
    // Before the cached set joins the history: one day does not make it long.
    m_pastWanted = m_settings.history != nullptr && m_settings.past &&
                   m_settings.history->IsShort(m_settings.name);
    std::optional<std::string> cached;
    try {
        cached = m_cache.Load();
    } catch (const CacheError& error) {
        Tell("the cached " + m_settings.setName + " are ignored: " + error.what());
        return;
    }
    if (!cached) {
        Tell("no cached " + m_settings.setName + " in " + m_cache.folder().string());
        return;
    }
    try {
        Accept(m_reader(*cached), m_settings.clock());
    } catch (const RatesFileError& error) {
        Tell("the cached " + m_settings.setName + " in " + m_cache.file().string() +
             " are not used: " + error.what());
    }
}

PublisherSource::~PublisherSource() {
    m_stopping = true;
    { std::lock_guard lock(m_threadMutex); }
    m_wake.notify_all();
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

void PublisherSource::StartFetching() {
    if (!m_thread.joinable()) {
        m_thread = std::thread([this] { Run(); });
    }
}

void PublisherSource::Run() {
    std::unique_lock lock(m_threadMutex);
    while (!m_stopping) {
        SteadyClock::duration wait;
        {
            const WallClock::time_point now = m_settings.clock();
            const SteadyClock::time_point steadyNow = m_settings.steadyClock();
            std::lock_guard state(m_mutex);
            const std::optional<std::string> date =
                m_served ? std::optional(m_served->date) : std::nullopt;
            wait = m_schedule.UntilNextAttempt(now, steadyNow, date);
        }
        if (wait > SteadyClock::duration::zero()) {
            // In pieces, so that a jump of the wall clock (a suspended
            // machine waking up) reaches the calendar soon.
            m_wake.wait_for(lock, std::min<SteadyClock::duration>(wait, kLongestWait),
                            [this] { return m_stopping.load(); });
            continue;
        }
        lock.unlock();
        FetchOnce();
        lock.lock();
    }
}

void PublisherSource::FetchOnce() {
    const WallClock::time_point started = m_settings.clock();
    const SteadyClock::time_point steadyStarted = m_settings.steadyClock();
    std::string outcome = "ok";
    bool taken = false;
    bool advanced = false;
    try {
        const std::string bytes = m_fetcher.Fetch(&m_stopping);
        const std::optional<std::string> before = Date();
        PublishedSet set = m_reader(bytes);
        advanced = !before || set.date > *before;
        Accept(std::move(set), started);
        taken = true;
        try {
            m_cache.Store(bytes);
        } catch (const CacheError& error) {
            // "ok" would tell a script that a restart serves this set.
            outcome = std::string("served but not cached: ") + error.what();
            Tell("the " + m_settings.setName + " are " + outcome);
        }
    } catch (const FetchError& error) {
        outcome = error.what();
    } catch (const RatesFileError& error) {
        outcome = error.what();
    }
    // After the daily set, so that no client waits for the longer record; a
    // failure is tried again at the next attempt.
    if (m_pastWanted && !m_stopping) {
        FetchPast();
    }
    const WallClock::time_point now = m_settings.clock();
    {
        std::lock_guard lock(m_mutex);
        m_lastAttempt = started;
        m_outcome = outcome;
        if (taken) {
            m_lastReached = started;
        }
        // An out-of-date set that the fetch did not renew is a miss, so that
        // a publisher running late is asked ever more rarely.
        const bool current = m_served && m_schedule.IsCurrent(m_served->date, now);
        m_schedule.Attempted(started, steadyStarted, advanced || current);
    }
    // A fetch cut short by the server's own shutdown is not the publisher's failure.
    if (!taken && !m_stopping) {
        const std::optional<std::string> date = Date();
        Tell("the " + m_settings.setName + " were not updated (" + outcome + "); " +
             (date ? "still serving those of " + *date : std::string("no rates to serve yet")));
    }
}

void PublisherSource::FetchPast() {
    const std::string what = "the " + m_settings.name + " history of the last " +
                             std::to_string(RatesHistory::kWantedDays) + " days";
    try {
        PastDays past = m_settings.past(m_settings.clock(), &m_stopping);
        for (const std::string& refused : past.refused) {
            std::string line = "a day of " + what;
            line += " is left out: ";
            line += refused;
            Tell(line);
        }
        // Oldest first, each day checked as a daily set is, against the last
        // good day before it.
        std::sort(past.days.begin(), past.days.end(),
                  [](const PublishedSet& a, const PublishedSet& b) { return a.date < b.date; });
        const std::string latest = m_schedule.LatestPossibleDate(m_settings.clock());
        std::vector<HistoryDaySet> days;
        std::optional<PublishedSet> lastGood;
        for (PublishedSet& day : past.days) {
            try {
                if (day.date > latest) {
                    throw RatesFileError("the day is in the future");
                }
                if (lastGood && day.date == lastGood->date) {
                    throw RatesFileError("the day is listed twice");
                }
                if (m_check) {
                    m_check(day, lastGood ? &*lastGood : nullptr);
                }
            } catch (const RatesFileError& error) {
                Tell("a day of " + what + " is left out: " + day.date + ": " + error.what());
                continue;
            }
            days.push_back(HistoryDayOf(day));
            lastGood = std::move(day);
        }
        m_settings.history->Add(m_settings.name, days);
        m_pastWanted = false;
    } catch (const FetchError& error) {
        Tell(what + " was not fetched (" + error.what() + ")");
    } catch (const RatesFileError& error) {
        Tell(what + " was not used (" + error.what() + ")");
    }
}

void PublisherSource::Accept(PublishedSet set, WallClock::time_point now) {
    std::shared_ptr<const PublishedSet> last;
    {
        std::lock_guard lock(m_mutex);
        last = m_served;
    }
    const std::string date = set.date;
    try {
        // A set dated after the latest the calendar allows is a wrong clock
        // or a wrong file; taken, it would also hold off the real day's set.
        if (set.date > m_schedule.LatestPossibleDate(now)) {
            throw RatesFileError("the file is dated " + set.date + ", in the future (today is " +
                                 FetchSchedule::DayOf(now) + ")");
        }
        if (last && set.date < last->date) {
            throw RatesFileError("the file is dated " + set.date +
                                 ", older than the rates served (" + last->date + ")");
        }
        if (m_check) {
            m_check(set, last.get());
        }
    } catch (const RatesFileError& error) {
        std::lock_guard lock(m_mutex);
        m_refused.emplace(date, error.what());
        throw;
    }
    // The set in hand stays when nothing in it changed, and with it the
    // snapshot, whose answers are kept against its address.
    std::shared_ptr<const PublishedSet> served =
        last && SameSet(set, *last) ? last : std::make_shared<const PublishedSet>(std::move(set));
    {
        std::lock_guard lock(m_mutex);
        m_served = served;
        m_refused.reset();
    }
    if (!last || last->date != served->date || last->olderDates != served->olderDates) {
        Tell("serving the " + m_settings.setName + " of " + served->date +
             (served->olderDates.empty() ? "" : " (kept: " + KeptList(*served) + ")"));
    }
    if (m_settings.history != nullptr) {
        m_settings.history->Add(m_settings.name, {HistoryDayOf(*served)});
    }
}

void PublisherSource::Tell(const std::string& line) const {
    if (m_settings.log != nullptr) {
        m_settings.log->Write("quote-server: " + line);
    }
}

std::optional<std::string> PublisherSource::Date() const {
    std::lock_guard lock(m_mutex);
    return m_served ? std::optional(m_served->date) : std::nullopt;
}

std::shared_ptr<const PublishedSet> PublisherSource::Served() const {
    std::lock_guard lock(m_mutex);
    return m_served;
}

bool PublisherSource::OutOfDateLocked(std::string_view date, WallClock::time_point now) const {
    if (!m_schedule.IsOutOfDate(date, now)) {
        return false;
    }
    // A publisher asked since its latest publication that still gave this
    // set has not published yet (late): the set is its latest.
    return !m_lastReached || *m_lastReached < m_schedule.LatestPublication(now);
}

bool PublisherSource::OutOfDate() const {
    const WallClock::time_point now = m_settings.clock();
    std::lock_guard lock(m_mutex);
    return m_served && OutOfDateLocked(m_served->date, now);
}

std::string PublisherSource::ProvenanceLocked(WallClock::time_point now) const {
    // A rate kept from an older set is behind once the calendar has a later
    // set out, reached or not: the publisher has published without it.
    return ProvenanceOf(m_settings.name, *m_served, [&](std::string_view date) {
        return date == m_served->date ? OutOfDateLocked(date, now)
                                      : m_schedule.IsOutOfDate(date, now);
    });
}

std::shared_ptr<const Snapshot> PublisherSource::NextSnapshot(std::int32_t classId) {
    const WallClock::time_point now = m_settings.clock();
    std::lock_guard lock(m_mutex);
    if (!m_served) {
        throw NoRatesError(kNoRatesMessage);
    }
    if (classId != QuoteFeed::kQuoteClass) {
        static const auto none = std::make_shared<const Snapshot>();
        return none;
    }
    const std::int64_t second =
        std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
    if (m_snapshot != nullptr && m_snapshotSet == m_served && m_checkedSecond == second &&
        m_checkedReached == m_lastReached) {
        return m_snapshot;
    }
    // The provenance is made of the set and of whether each of its dates is
    // out of date; those few answers, not the text, are what each call
    // works out.
    std::vector<bool> outOfDate{OutOfDateLocked(m_served->date, now)};
    for (const std::string& date : m_served->slotDates) {
        if (!date.empty()) {
            outOfDate.push_back(m_schedule.IsOutOfDate(date, now));
        }
    }
    if (m_snapshot == nullptr || m_snapshotSet != m_served || m_snapshotOutOfDate != outOfDate) {
        std::string provenance = ProvenanceLocked(now);
        if (m_snapshot == nullptr || m_snapshotSet != m_served ||
            m_snapshot->provenance != provenance) {
            auto snapshot = std::make_shared<Snapshot>();
            snapshot->slots = m_served->slots;
            snapshot->provenance = std::move(provenance);
            m_snapshot = std::move(snapshot);
            m_snapshotSet = m_served;
        }
        m_snapshotOutOfDate = std::move(outOfDate);
    }
    m_checkedSecond = second;
    m_checkedReached = m_lastReached;
    return m_snapshot;
}

std::string PublisherSource::StatusEntry() const {
    const WallClock::time_point now = m_settings.clock();
    const SteadyClock::time_point steadyNow = m_settings.steadyClock();
    std::lock_guard lock(m_mutex);
    const std::optional<std::string> date = m_served ? std::optional(m_served->date) : std::nullopt;
    const std::optional<std::string> attempt =
        m_lastAttempt ? std::optional(IsoTime(*m_lastAttempt)) : std::nullopt;
    const SteadyClock::duration wait =
        std::max(m_schedule.UntilNextAttempt(now, steadyNow, date), SteadyClock::duration::zero());
    const WallClock::time_point next = now + std::chrono::duration_cast<WallClock::duration>(wait);
    std::string refused;
    if (m_refused) {
        refused = R"(,"refused":{"date":)" + JsonString(m_refused->first) + R"(,"reason":)" +
                  JsonString(m_refused->second) + "}";
    }
    return R"({"source":)" + JsonString(Lower(m_settings.name)) + R"(,"date":)" + JsonOrNull(date) +
           R"(,"lastAttempt":)" + JsonOrNull(attempt) + R"(,"outcome":)" + JsonOrNull(m_outcome) +
           refused + R"(,"outOfDate":)" + (date && OutOfDateLocked(*date, now) ? "true" : "false") +
           R"(,"nextAttempt":)" + JsonString(IsoTime(next)) + "}";
}

std::string PublisherSource::StatusJson() const {
    return R"({"sources":[)" + StatusEntry() + "]}";
}

} // namespace gateway
