#include "gateway/FetchSchedule.h"

#include <algorithm>
#include <cstdio>

namespace gateway {

namespace {

using std::chrono::days;
using std::chrono::hours;
using std::chrono::sys_days;

constexpr hours kWinterOffset{1};
constexpr hours kSummerOffset{2};
// Summer time starts and ends at 01:00 UTC.
constexpr hours kChangeHour{1};
constexpr int kWeekSpan = 8;
constexpr int kMaxDoublings = 16;

sys_days LastSunday(std::chrono::year year, std::chrono::month month) {
    return sys_days(std::chrono::year_month_weekday_last(
        year, month, std::chrono::weekday_last(std::chrono::Sunday)));
}

// Berlin's offset from UTC on a day's afternoon, by the European rule (last
// Sunday of March to last Sunday of October); computed here rather than from
// a time zone database that a minimal system may lack.
hours BerlinOffset(sys_days day) {
    const std::chrono::year year = std::chrono::year_month_day(day).year();
    const auto instant = day + kPublicationHour;
    const bool summer = instant >= LastSunday(year, std::chrono::March) + kChangeHour &&
                        instant < LastSunday(year, std::chrono::October) + kChangeHour;
    return summer ? kSummerOffset : kWinterOffset;
}

bool IsWeekday(sys_days day) {
    const std::chrono::weekday weekday(day);
    return weekday != std::chrono::Saturday && weekday != std::chrono::Sunday;
}

WallClock::time_point PublicationOn(sys_days day) {
    return day + kPublicationHour - BerlinOffset(day);
}

} // namespace

WallClock::time_point FetchSchedule::LatestPublication(WallClock::time_point now) {
    const sys_days today = std::chrono::floor<days>(now);
    for (int back = 0; back < kWeekSpan; ++back) {
        const sys_days day = today - days(back);
        if (IsWeekday(day) && PublicationOn(day) <= now) {
            return PublicationOn(day);
        }
    }
    return PublicationOn(today - days(kWeekSpan));
}

WallClock::time_point FetchSchedule::NextPublication(WallClock::time_point now) {
    const sys_days today = std::chrono::floor<days>(now);
    for (int ahead = 0; ahead < kWeekSpan; ++ahead) {
        const sys_days day = today + days(ahead);
        if (IsWeekday(day) && PublicationOn(day) > now) {
            return PublicationOn(day);
        }
    }
    return PublicationOn(today + days(kWeekSpan));
}

std::string FetchSchedule::DayOf(WallClock::time_point time) {
    const std::chrono::year_month_day day(std::chrono::floor<days>(time));
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(day.year()),
                  static_cast<unsigned>(day.month()), static_cast<unsigned>(day.day()));
    return text;
}

bool FetchSchedule::IsFresh(WallClock::time_point now,
                            const std::optional<std::string>& dateInHand) const {
    return dateInHand && *dateInHand >= DayOf(m_publications.latest(now));
}

WallClock::time_point FetchSchedule::NextAttempt(WallClock::time_point now,
                                                 const std::optional<std::string>& dateInHand,
                                                 std::optional<WallClock::time_point> lastAttempt,
                                                 int misses) const {
    if (!lastAttempt) {
        return now;
    }
    const WallClock::time_point earliest = *lastAttempt + m_settings.minInterval;
    WallClock::time_point due;
    if (IsFresh(now, dateInHand)) {
        due = m_publications.next(now);
    } else if (misses <= 0) {
        due = now;
    } else {
        auto pause = m_settings.retry;
        for (int i = 1; i < std::min(misses, kMaxDoublings) && pause < m_settings.maxRetry; ++i) {
            pause *= 2;
        }
        due = *lastAttempt + std::min(pause, m_settings.maxRetry);
    }
    return std::max(due, earliest);
}

} // namespace gateway
