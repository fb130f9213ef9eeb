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

class FetchSchedule {
public:
    explicit FetchSchedule(ScheduleSettings settings = {})
        : m_settings(settings) {}

    // The latest publication time at or before now: kPublicationHour in
    // Berlin on the latest weekday.
    static WallClock::time_point LatestPublication(WallClock::time_point now);
    // The first publication time after now.
    static WallClock::time_point NextPublication(WallClock::time_point now);
    // The day of a time in UTC, YYYY-MM-DD; publication days are the same in
    // Berlin and in UTC.
    static std::string DayOf(WallClock::time_point time);

    // When the next attempt is due. dateInHand: the date of the set served;
    // misses: attempts in a row that brought nothing newer.
    WallClock::time_point NextAttempt(WallClock::time_point now,
                                      const std::optional<std::string>& dateInHand,
                                      std::optional<WallClock::time_point> lastAttempt,
                                      int misses) const;

private:
    ScheduleSettings m_settings;
};

} // namespace gateway
