#include "gateway/PublisherSource.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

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

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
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

PublisherSource::PublisherSource(PublisherSettings settings, SetReader reader)
    : m_settings(std::move(settings))
    , m_reader(std::move(reader))
    , m_fetcher(m_settings.url, m_settings.limits)
    , m_cache(m_settings.cacheFolder, m_settings.cacheFileName)
    , m_schedule(m_settings.schedule, m_settings.publications) {
    // Before the cached set joins the history: one day does not make it long.
    m_pastWanted = m_settings.history != nullptr && m_settings.past &&
                   m_settings.history->IsShort(m_settings.name);
    const std::optional<std::string> cached = m_cache.Load();
    if (!cached) {
        Tell("no cached " + m_settings.setName + " in " + m_cache.folder().string());
        return;
    }
    try {
        Accept(m_reader(*cached, nullptr), m_settings.clock());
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
        std::optional<std::string> date;
        std::optional<WallClock::time_point> lastAttempt;
        int misses = 0;
        {
            std::lock_guard state(m_mutex);
            date = m_served ? std::optional(m_served->date) : std::nullopt;
            lastAttempt = m_lastAttempt;
            misses = m_misses;
        }
        const WallClock::time_point now = m_settings.clock();
        const WallClock::time_point due = m_schedule.NextAttempt(now, date, lastAttempt, misses);
        if (due > now) {
            const auto wait = std::min<WallClock::duration>(due - now, kLongestWait);
            m_wake.wait_for(lock, wait, [this] { return m_stopping.load(); });
            continue;
        }
        lock.unlock();
        FetchOnce();
        lock.lock();
    }
}

void PublisherSource::FetchOnce() {
    const WallClock::time_point started = m_settings.clock();
    std::string outcome = "ok";
    bool advanced = false;
    try {
        const std::string bytes = m_fetcher.Fetch(&m_stopping);
        std::shared_ptr<const PublishedSet> inHand;
        {
            std::lock_guard lock(m_mutex);
            inHand = m_served;
        }
        PublishedSet set = m_reader(bytes, inHand.get());
        advanced = !inHand || set.date > inHand->date;
        Accept(std::move(set), started);
        try {
            m_cache.Store(bytes);
        } catch (const CacheError& error) {
            Tell("the " + m_settings.setName + " are served but not cached: " + error.what());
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
    const bool fresh = m_schedule.IsFresh(now, Date());
    {
        std::lock_guard lock(m_mutex);
        m_lastAttempt = started;
        m_outcome = outcome;
        if (outcome == "ok") {
            m_lastReached = started;
        }
        // A stale set that the fetch did not renew is a miss, so that a
        // publisher late or closed for a holiday is asked ever more rarely.
        m_misses = advanced || fresh ? 0 : m_misses + 1;
    }
    // A fetch cut short by the server's own shutdown is not the publisher's failure.
    if (outcome != "ok" && !m_stopping) {
        const std::optional<std::string> date = Date();
        Tell("the " + m_settings.setName + " were not updated (" + outcome + "); " +
             (date ? "still serving those of " + *date : std::string("no rates to serve yet")));
    }
}

void PublisherSource::FetchPast() {
    const std::string what = "the " + m_settings.name + " history of the last " +
                             std::to_string(RatesHistory::kWantedDays) + " days";
    try {
        std::shared_ptr<const PublishedSet> inHand;
        {
            std::lock_guard lock(m_mutex);
            inHand = m_served;
        }
        const PastDays past = m_settings.past(m_settings.clock(), &m_stopping, inHand.get());
        for (const std::string& refused : past.refused) {
            Tell("a day of " + what + " is left out: " + refused);
        }
        m_settings.history->Add(m_settings.name, past.days);
        m_pastWanted = false;
    } catch (const FetchError& error) {
        Tell(what + " was not fetched (" + error.what() + ")");
    } catch (const RatesFileError& error) {
        Tell(what + " was not used (" + error.what() + ")");
    }
}

void PublisherSource::Accept(PublishedSet set, WallClock::time_point now) {
    // A date ahead of the clock by more than the time zones explain would
    // block every real update after it.
    if (set.date > FetchSchedule::DayOf(now + std::chrono::days(1))) {
        throw RatesFileError("the file is dated " + set.date + ", in the future");
    }
    auto served = std::make_shared<const PublishedSet>(std::move(set));
    std::optional<std::string> before;
    {
        std::lock_guard lock(m_mutex);
        if (m_served) {
            before = m_served->date;
            if (served->date < *before) {
                throw RatesFileError("the file is dated " + served->date +
                                     ", older than the rates served (" + *before + ")");
            }
        }
        m_served = served;
    }
    if (!before || *before != served->date) {
        Tell("serving the " + m_settings.setName + " of " + served->date);
    }
    if (m_settings.history != nullptr) {
        m_settings.history->Add(m_settings.name, {{served->date, served->slots}});
    }
}

void PublisherSource::Tell(const std::string& line) const {
    if (m_settings.log == nullptr) {
        return;
    }
    std::lock_guard lock(m_logMutex);
    *m_settings.log << "quote-server: " << line << std::endl;
}

std::optional<std::string> PublisherSource::Date() const {
    std::lock_guard lock(m_mutex);
    return m_served ? std::optional(m_served->date) : std::nullopt;
}

bool PublisherSource::OutOfDateLocked(WallClock::time_point now) const {
    if (!m_served || m_schedule.IsFresh(now, m_served->date)) {
        return false;
    }
    // A publisher asked since its latest publication that still gave this
    // set has not published yet (late, or closed for a holiday): the set is
    // its latest.
    return !m_lastReached || *m_lastReached < m_schedule.LatestPublicationOf(now);
}

bool PublisherSource::OutOfDate() const {
    const WallClock::time_point now = m_settings.clock();
    std::lock_guard lock(m_mutex);
    return OutOfDateLocked(now);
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
    const bool outOfDate = OutOfDateLocked(now);
    if (m_snapshot == nullptr || m_snapshotSet != m_served || m_snapshotOutOfDate != outOfDate) {
        auto snapshot = std::make_shared<Snapshot>();
        snapshot->slots = m_served->slots;
        snapshot->provenance =
            ProvenanceGroup(m_settings.name, m_served->date, outOfDate, m_served->slots);
        m_snapshot = std::move(snapshot);
        m_snapshotSet = m_served;
        m_snapshotOutOfDate = outOfDate;
    }
    return m_snapshot;
}

std::string PublisherSource::StatusEntry() const {
    const WallClock::time_point now = m_settings.clock();
    std::lock_guard lock(m_mutex);
    const std::optional<std::string> date = m_served ? std::optional(m_served->date) : std::nullopt;
    const std::optional<std::string> attempt =
        m_lastAttempt ? std::optional(IsoTime(*m_lastAttempt)) : std::nullopt;
    const WallClock::time_point next = m_schedule.NextAttempt(now, date, m_lastAttempt, m_misses);
    return R"({"source":)" + JsonString(Lower(m_settings.name)) + R"(,"date":)" + JsonOrNull(date) +
           R"(,"lastAttempt":)" + JsonOrNull(attempt) + R"(,"outcome":)" + JsonOrNull(m_outcome) +
           R"(,"outOfDate":)" + (OutOfDateLocked(now) ? "true" : "false") + R"(,"nextAttempt":)" +
           JsonString(IsoTime(next)) + "}";
}

std::string PublisherSource::StatusJson() const {
    return R"({"sources":[)" + StatusEntry() + "]}";
}

} // namespace gateway
