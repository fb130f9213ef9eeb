#include "gateway/EcbSource.h"

#include <cstdio>

#include "gateway/EcbDailyFile.h"
#include "gateway/QuoteFeed.h"
#include "gateway/ReferenceQuotes.h"

namespace gateway {

namespace {

constexpr const char* kNoRates = "No reference rates are available yet";
// A wait is cut into pieces of this length, so that a jump of the wall
// clock (a suspended machine waking up) is noticed.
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

FetchLimits HistoryLimits(FetchLimits limits) {
    limits.maxBytes = EcbDailyFile::kMaxHistoryBytes;
    return limits;
}

} // namespace

std::string EcbSource::HistoryUrl(const std::string& dailyUrl) {
    const std::string url = dailyUrl.substr(0, dailyUrl.find_first_of("?#"));
    const std::size_t scheme = url.find("://");
    const std::size_t path = url.find('/', scheme == std::string::npos ? 0 : scheme + 3);
    if (path == std::string::npos) {
        return url + '/' + kHistoryFileName;
    }
    return url.substr(0, url.rfind('/') + 1) + kHistoryFileName;
}

EcbSource::EcbSource(EcbSourceOptions options)
    : m_options(std::move(options))
    , m_fetcher(m_options.url, m_options.limits)
    , m_historyFetcher(HistoryUrl(m_options.url), HistoryLimits(m_options.limits))
    , m_cache(m_options.cacheFolder)
    , m_schedule(m_options.schedule) {
    m_historyWanted = m_options.history != nullptr && m_options.history->IsShort(kSourceName);
    const std::optional<std::string> cached = m_cache.Load();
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
        std::optional<std::string> date;
        std::optional<WallClock::time_point> lastAttempt;
        int misses = 0;
        {
            std::lock_guard state(m_mutex);
            date = m_served ? std::optional(m_served->rates.date) : std::nullopt;
            lastAttempt = m_lastAttempt;
            misses = m_misses;
        }
        const WallClock::time_point now = m_options.clock();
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

void EcbSource::FetchOnce() {
    const WallClock::time_point started = m_options.clock();
    std::string outcome = "ok";
    bool advanced = false;
    try {
        const std::optional<std::string> before = Date();
        const std::string bytes = m_fetcher.Fetch(&m_stopping);
        ReferenceRates rates = EcbDailyFile::Parse(bytes);
        advanced = !before || rates.date > *before;
        Accept(std::move(rates), started);
        try {
            m_cache.Store(bytes);
        } catch (const CacheError& error) {
            Tell(std::string("the rates are served but not cached: ") + error.what());
        }
    } catch (const FetchError& error) {
        outcome = error.what();
    } catch (const RatesFileError& error) {
        outcome = error.what();
    }
    // After the daily set, so that no client waits for the longer file; a
    // failure is tried again at the next attempt.
    if (m_historyWanted && !m_stopping) {
        try {
            FetchHistory();
            m_historyWanted = false;
        } catch (const FetchError& error) {
            Tell(std::string("the history of the last 90 days was not fetched (") + error.what() +
                 ")");
        } catch (const RatesFileError& error) {
            Tell(std::string("the history of the last 90 days was not used (") + error.what() +
                 ")");
        }
    }
    const WallClock::time_point now = m_options.clock();
    const bool fresh = Date() >= FetchSchedule::DayOf(FetchSchedule::LatestPublication(now));
    {
        std::lock_guard lock(m_mutex);
        m_lastAttempt = started;
        m_outcome = outcome;
        // A stale set that the fetch did not renew is a miss, so that a
        // publisher late or closed for a holiday is asked ever more rarely.
        m_misses = advanced || fresh ? 0 : m_misses + 1;
    }
    // A fetch cut short by the server's own shutdown is not the publisher's failure.
    if (outcome != "ok" && !m_stopping) {
        const std::optional<std::string> date = Date();
        Tell("the reference rates were not updated (" + outcome + "); " +
             (date ? "still serving those of " + *date : std::string("no rates to serve yet")));
    }
}

void EcbSource::FetchHistory() {
    const EcbDailyFile::History file =
        EcbDailyFile::ParseHistory(m_historyFetcher.Fetch(&m_stopping));
    for (const std::string& refused : file.refused) {
        Tell("a day of the history is left out: " + refused);
    }
    std::vector<HistoryDaySet> days;
    days.reserve(file.days.size());
    for (const ReferenceRates& rates : file.days) {
        days.push_back({rates.date, DeriveReferenceQuotes(rates)});
    }
    m_options.history->Add(kSourceName, days);
}

void EcbSource::Accept(ReferenceRates rates, WallClock::time_point now) {
    // A date ahead of the clock by more than the time zones explain would
    // block every real update after it.
    if (rates.date > FetchSchedule::DayOf(now + std::chrono::days(1))) {
        throw RatesFileError("the file is dated " + rates.date + ", in the future");
    }
    auto served = std::make_shared<Served>();
    served->slots = DeriveReferenceQuotes(rates);
    served->rates = std::move(rates);
    std::optional<std::string> before;
    {
        std::lock_guard lock(m_mutex);
        if (m_served) {
            before = m_served->rates.date;
            if (served->rates.date < *before) {
                throw RatesFileError("the file is dated " + served->rates.date +
                                     ", older than the rates served (" + *before + ")");
            }
        }
        m_served = served;
    }
    if (!before || *before != served->rates.date) {
        Tell("serving the reference rates of " + served->rates.date);
    }
    if (m_options.history != nullptr) {
        m_options.history->Add(kSourceName, {{served->rates.date, served->slots}});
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
    return R"({"source":"ecb","date":)" + JsonOrNull(date) + R"(,"lastAttempt":)" +
           JsonOrNull(attempt) + R"(,"outcome":)" + JsonOrNull(m_outcome) + "}";
}

} // namespace gateway
