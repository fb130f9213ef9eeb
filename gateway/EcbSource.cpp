#include "gateway/EcbSource.h"

#include <cstdio>

#include "gateway/EcbDailyFile.h"
#include "gateway/Plausibility.h"
#include "gateway/QuoteFeed.h"
#include "gateway/ReferenceQuotes.h"

namespace gateway {

namespace {

constexpr const char* kNoRates = "No reference rates are available yet";
constexpr std::chrono::minutes kLongestWait{10};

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

// The set to serve in place of last (null: none yet), or RatesFileError. A
// set that lacks a few currencies of the last keeps their last rates, each
// with its own date; one that lacks most is a broken file, not a day's news.
ReferenceRates CheckedAgainst(ReferenceRates next, const ReferenceRates* last,
                              const std::string& today) {
    // The publisher dates a set with the day it publishes it, so a later
    // date is a wrong clock or a wrong file; taken, it would also hold off
    // the real day's set.
    if (next.date > today) {
        throw RatesFileError("the file is dated " + next.date + ", in the future (today is " +
                             today + ")");
    }
    if (last != nullptr && next.date < last->date) {
        throw RatesFileError("the file is dated " + next.date + ", older than the rates served (" +
                             last->date + ")");
    }
    for (const auto& [code, rate] : next.perEuro) {
        const auto previous = last != nullptr ? last->perEuro.find(code) : next.perEuro.end();
        if (last != nullptr && previous != last->perEuro.end()) {
            CheckPlausibleMove(code, previous->second, rate);
        } else {
            CheckPlausibleRate(code, rate);
        }
    }
    std::size_t expected = 0;
    std::size_t missing = 0;
    auto count = [&](std::string_view code) {
        ++expected;
        missing += next.perEuro.contains(code) ? 0 : 1;
    };
    if (last != nullptr) {
        for (const auto& entry : last->perEuro) {
            count(entry.first);
        }
    } else {
        for (const std::string_view code : EcbDailyFile::kUsualCurrencies) {
            count(code);
        }
    }
    if (missing * 2 > expected) {
        throw RatesFileError("the file lacks " + std::to_string(missing) + " of the " +
                             std::to_string(expected) + " currencies " +
                             (last != nullptr ? "of the rates served" : "usually published"));
    }
    if (last != nullptr) {
        for (const auto& [code, rate] : last->perEuro) {
            if (next.perEuro.emplace(code, rate).second) {
                const auto older = last->olderDates.find(code);
                next.olderDates.emplace(code, older != last->olderDates.end() ? older->second
                                                                              : last->date);
            }
        }
    }
    return next;
}

std::string KeptList(const ReferenceRates& rates) {
    std::string list;
    for (const auto& [code, date] : rates.olderDates) {
        list.append(list.empty() ? "" : ", ").append(code).append(" of ").append(date);
    }
    return list;
}

} // namespace

EcbSource::EcbSource(EcbSourceOptions options)
    : m_options(std::move(options))
    , m_fetcher(m_options.url, m_options.limits)
    , m_cache(m_options.cacheFolder, RatesCache::kFileName, EcbDailyFile::kMaxBytes)
    , m_schedule(m_options.schedule) {
    std::optional<std::string> cached;
    try {
        cached = m_cache.Load();
    } catch (const CacheError& error) {
        Tell(std::string("the cached rates are ignored: ") + error.what());
        return;
    }
    if (!cached) {
        Tell("no cached reference rates in " + m_cache.folder().string());
        return;
    }
    try {
        Accept(EcbDailyFile::Parse(*cached), m_options.clock());
    } catch (const RatesFileError& error) {
        Tell("the cached rates in " + m_cache.file().string() + " are not used: " + error.what());
    }
}

EcbSource::~EcbSource() {
    m_stopping = true;
    { std::lock_guard lock(m_threadMutex); }
    m_wake.notify_all();
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

void EcbSource::StartFetching() {
    if (!m_thread.joinable()) {
        m_thread = std::thread([this] { Run(); });
    }
}

void EcbSource::Run() {
    std::unique_lock lock(m_threadMutex);
    while (!m_stopping) {
        SteadyClock::duration wait;
        {
            const WallClock::time_point now = m_options.clock();
            const SteadyClock::time_point steadyNow = m_options.steadyClock();
            std::lock_guard state(m_mutex);
            const std::optional<std::string> date =
                m_served ? std::optional(m_served->rates.date) : std::nullopt;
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

void EcbSource::FetchOnce() {
    const WallClock::time_point started = m_options.clock();
    const SteadyClock::time_point steadyStarted = m_options.steadyClock();
    std::string outcome = "ok";
    bool taken = false;
    bool advanced = false;
    try {
        const std::optional<std::string> before = Date();
        const std::string bytes = m_fetcher.Fetch(&m_stopping);
        ReferenceRates rates = EcbDailyFile::Parse(bytes);
        advanced = !before || rates.date > *before;
        Accept(std::move(rates), started);
        taken = true;
        try {
            m_cache.Store(bytes);
        } catch (const CacheError& error) {
            // "ok" would tell a script that a restart serves this set.
            outcome = std::string("served but not cached: ") + error.what();
            Tell("the rates are " + outcome);
        }
    } catch (const FetchError& error) {
        outcome = error.what();
    } catch (const RatesFileError& error) {
        outcome = error.what();
    }
    const WallClock::time_point now = m_options.clock();
    {
        std::lock_guard lock(m_mutex);
        m_lastAttempt = started;
        m_outcome = outcome;
        // An out-of-date set that the fetch did not renew is a miss, so that
        // a publisher running late is asked ever more rarely.
        const bool current = m_served && m_schedule.IsCurrent(m_served->rates.date, now);
        m_schedule.Attempted(started, steadyStarted, advanced || current);
    }
    // A fetch cut short by the server's own shutdown is not the publisher's failure.
    if (!taken && !m_stopping) {
        const std::optional<std::string> date = Date();
        Tell("the reference rates were not updated (" + outcome + "); " +
             (date ? "still serving those of " + *date : std::string("no rates to serve yet")));
    }
}

void EcbSource::Accept(ReferenceRates rates, WallClock::time_point now) {
    std::shared_ptr<const Served> last;
    {
        std::lock_guard lock(m_mutex);
        last = m_served;
    }
    const std::string date = rates.date;
    auto served = std::make_shared<Served>();
    try {
        served->rates = CheckedAgainst(std::move(rates), last ? &last->rates : nullptr,
                                       FetchSchedule::DayOf(now));
    } catch (const RatesFileError& error) {
        std::lock_guard lock(m_mutex);
        m_refused.emplace(date, error.what());
        throw;
    }
    served->slots = DeriveReferenceQuotes(served->rates);
    {
        std::lock_guard lock(m_mutex);
        m_served = served;
        m_refused.reset();
    }
    const ReferenceRates& taken = served->rates;
    if (!last || last->rates.date != taken.date || last->rates.olderDates != taken.olderDates) {
        Tell("serving the reference rates of " + taken.date +
             (taken.olderDates.empty() ? "" : " (kept: " + KeptList(taken) + ")"));
    }
}

void EcbSource::Tell(const std::string& line) const {
    if (m_options.log == nullptr) {
        return;
    }
    std::lock_guard lock(m_logMutex);
    *m_options.log << "quote-server: " << line << std::endl;
}

std::optional<std::string> EcbSource::Date() const {
    std::lock_guard lock(m_mutex);
    return m_served ? std::optional(m_served->rates.date) : std::nullopt;
}

bool EcbSource::IsOutOfDate(std::string_view date) const {
    return m_schedule.IsOutOfDate(date, m_options.clock());
}

std::optional<ReferenceRates> EcbSource::Rates() const {
    std::lock_guard lock(m_mutex);
    return m_served ? std::optional(m_served->rates) : std::nullopt;
}

std::vector<SourceSlot> EcbSource::NextSnapshot(std::int32_t classId) {
    std::shared_ptr<const Served> served;
    {
        std::lock_guard lock(m_mutex);
        served = m_served;
    }
    if (!served) {
        throw NoRatesError(kNoRates);
    }
    if (classId != QuoteFeed::kQuoteClass) {
        return {};
    }
    return served->slots;
}

std::string EcbSource::StatusJson() const {
    std::lock_guard lock(m_mutex);
    const std::optional<std::string> date =
        m_served ? std::optional(m_served->rates.date) : std::nullopt;
    const std::optional<std::string> attempt =
        m_lastAttempt ? std::optional(IsoTime(*m_lastAttempt)) : std::nullopt;
    std::string refused;
    if (m_refused) {
        refused = R"(,"refused":{"date":)" + JsonString(m_refused->first) + R"(,"reason":)" +
                  JsonString(m_refused->second) + "}";
    }
    return R"({"source":"ecb","date":)" + JsonOrNull(date) + R"(,"lastAttempt":)" +
           JsonOrNull(attempt) + R"(,"outcome":)" + JsonOrNull(m_outcome) + refused + "}";
}

} // namespace gateway
