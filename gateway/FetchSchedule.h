#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace gateway {

using WallClock = std::chrono::system_clock;

// When the central bank publishes, in Berlin's local time, and the words the
// usage text, the manual page, the README and scripts/run say it in (a test
// holds them to these).
inline constexpr std::chrono::hours kPublicationHour{16};
inline constexpr const char* kPublicationTime = "about 16:00 Berlin time on working days";

// When to ask for new rates. The central bank publishes one set a working
// day at kPublicationHour Berlin time; the set in hand is stale once a later
// publication has passed. A stale set is asked for at once, and again after
// each miss (a failed fetch, or one that brought no newer day, as on a
// holiday or when publication runs late) with a doubling pause; a fresh set
// waits for the next publication. Never two attempts closer than
// minInterval.
struct ScheduleSettings {
    std::chrono::seconds minInterval{std::chrono::minutes(5)};
    std::chrono::seconds retry{std::chrono::minutes(5)};
    std::chrono::seconds maxRetry{std::chrono::hours(1)};
};

// When a publisher's sets come out: the latest publication at or before a
// time, and the first after it. The set of a publication is dated the day,
// in UTC, on which it comes out.
struct PublicationTimes {
    WallClock::time_point (*latest)(WallClock::time_point now);
    WallClock::time_point (*next)(WallClock::time_point now);
};

class FetchSchedule {
public:
    explicit FetchSchedule(ScheduleSettings settings = {},
                           PublicationTimes publications = CentralBank())
        : m_settings(settings)
        , m_publications(publications) {}

    // The central bank's publications, below.
    static PublicationTimes CentralBank() { return {&LatestPublication, &NextPublication}; }

    // The latest publication time at or before now: kPublicationHour in
    // Berlin on the latest weekday.
    static WallClock::time_point LatestPublication(WallClock::time_point now);
    // The first publication time after now.
    static WallClock::time_point NextPublication(WallClock::time_point now);
    // The day of a time in UTC, YYYY-MM-DD; publication days are the same in
    // Berlin and in UTC.
    static std::string DayOf(WallClock::time_point time);

    // Whether a set of this date is the latest publication's or later.
    bool IsFresh(WallClock::time_point now, const std::optional<std::string>& dateInHand) const;
    WallClock::time_point LatestPublicationOf(WallClock::time_point now) const {
        return m_publications.latest(now);
    }

    // When the next attempt is due. dateInHand: the date of the set served;
    // misses: attempts in a row that brought nothing newer.
    WallClock::time_point NextAttempt(WallClock::time_point now,
                                      const std::optional<std::string>& dateInHand,
                                      std::optional<WallClock::time_point> lastAttempt,
                                      int misses) const;

private:
    ScheduleSettings m_settings;
    PublicationTimes m_publications;
};

} // namespace gateway
