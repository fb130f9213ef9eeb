/*
 * Works out when a publisher's sets come out and how long to wait before asking for rates again.
 * The calendars turn a date into a UTC moment; two searches over the days around now turn those
 * moments into the latest set out and the next to come. UntilNextAttempt waits either for that
 * next set or for a growing pause, using the state that Attempted leaves behind. Until Attempted
 * has been called once, the wait is zero. Nothing here locks, so callers on several threads must
 * serialise Attempted with the readers.
 */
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
// Longer than the longest run of closing days (Good Friday to Easter Monday
// with the weekend between), and than any publisher's silence we plan for.
constexpr int kSearchSpan = 10;
// Bounds the loop in UntilNextAttempt, however many misses pile up: at most 15 doublings, since it
// counts from 1.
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
    // The Berlin hour is taken as UTC here, before the offset is known. That does no harm: 14:00,
    // 15:00 and 16:00 UTC all lie after the 01:00 change, so the changing Sunday already has its
    // new offset.
    const auto instant = day + kPublicationHour;
    const bool summer = instant >= LastSunday(year, std::chrono::March) + kChangeHour &&
                        instant < LastSunday(year, std::chrono::October) + kChangeHour;
    return summer ? kSummerOffset : kWinterOffset;
}

} // namespace

sys_days EasterSunday(std::chrono::year year) {
    // The anonymous Gregorian computus (Meeus, Jones, Butcher).
    const int y = static_cast<int>(year);
    const int a = y % 19;
    const int b = y / 100;
    const int c = y % 100;
    const int d = b / 4;
    const int e = b % 4;
    const int f = (b + 8) / 25;
    const int g = (b - f + 1) / 3;
    const int h = (19 * a + b - d - g + 15) % 30;
    const int i = c / 4;
    const int k = c % 4;
    const int l = (32 + 2 * e + 2 * i - h - k) % 7;
    const int m = (a + 11 * h + 22 * l) / 451;
    // For 2024, h is 4, l is 5 and m is 0, so the sum is 123: 123 / 31 gives month 3, and 123 % 31
    // + 1 gives day 31, Easter on 31 March.
    const int month = (h + l - 7 * m + 114) / 31;
    const int day = (h + l - 7 * m + 114) % 31 + 1;
    return sys_days(year / std::chrono::month(static_cast<unsigned>(month)) /
                    std::chrono::day(static_cast<unsigned>(day)));
}

bool EcbCalendar::IsClosingDay(sys_days date) {
    const std::chrono::weekday weekday(date);
    if (weekday == std::chrono::Saturday || weekday == std::chrono::Sunday) {
        return true;
    }
    const std::chrono::year_month_day day(date);
    const std::chrono::month_day monthDay(day.month(), day.day());
    using std::chrono::December;
    using std::chrono::January;
    using std::chrono::May;
    if (monthDay == January / 1 || monthDay == May / 1 || monthDay == December / 25 ||
        monthDay == December / 26) {
        return true;
    }
    const sys_days easter = EasterSunday(day.year());
    // Good Friday and Easter Monday: 29 March and 1 April in 2024.
    return date == easter - days(2) || date == easter + days(1);
}

bool EcbCalendar::Publishes(sys_days date) const {
    return !IsClosingDay(date);
}

// A July set comes out at 14:00 UTC, a January one at 15:00. A closing day gets a time too, so the
// searches ask Publishes first.
WallClock::time_point EcbCalendar::PublishedAt(sys_days date) const {
    return date + kPublicationHour - BerlinOffset(date);
}

bool DailyCalendar::Publishes(sys_days) const {
    return true;
}

WallClock::time_point DailyCalendar::PublishedAt(sys_days date) const {
    return date + m_fromMidnight;
}

FetchSchedule::FetchSchedule(ScheduleSettings settings,
                             std::shared_ptr<const PublicationCalendar> calendar)
    : m_settings(settings)
    , m_calendar(calendar ? std::move(calendar) : std::make_shared<EcbCalendar>()) {}

namespace {

// The date of the latest set out by now, if any within the search span.
std::optional<sys_days> LatestDay(const PublicationCalendar& calendar, WallClock::time_point now) {
    const sys_days today = std::chrono::floor<days>(now);
    // Starts at tomorrow, whose set may be out this evening, and walks back, so the first hit is
    // the latest set.
    for (int back = -1; back <= kSearchSpan; ++back) {
        const sys_days day = today - days(back);
        if (calendar.Publishes(day) && calendar.PublishedAt(day) <= now) {
            return day;
        }
    }
    return std::nullopt;
}

std::optional<sys_days> NextDay(const PublicationCalendar& calendar, WallClock::time_point now) {
    const sys_days today = std::chrono::floor<days>(now);
    // Starts at yesterday, whose set may still be due today, and walks forward, so the first hit
    // is the earliest to come.
    for (int ahead = -1; ahead <= kSearchSpan; ++ahead) {
        const sys_days day = today + days(ahead);
        if (calendar.Publishes(day) && calendar.PublishedAt(day) > now) {
            return day;
        }
    }
    return std::nullopt;
}

} // namespace

WallClock::time_point FetchSchedule::LatestPublication(WallClock::time_point now) const {
    const std::optional<sys_days> day = LatestDay(*m_calendar, now);
    return day ? m_calendar->PublishedAt(*day) : now - days(kSearchSpan);
}

WallClock::time_point FetchSchedule::NextPublication(WallClock::time_point now) const {
    const std::optional<sys_days> day = NextDay(*m_calendar, now);
    return day ? m_calendar->PublishedAt(*day) : now + days(kSearchSpan);
}

std::string FetchSchedule::LatestDate(WallClock::time_point now) const {
    const std::optional<sys_days> day = LatestDay(*m_calendar, now);
    return DayOf(day ? *day : std::chrono::floor<days>(now) - days(kSearchSpan));
}

bool FetchSchedule::IsOutOfDate(std::string_view date, WallClock::time_point now) const {
    // Text order is date order here, as long as both are zero-padded YYYY-MM-DD.
    return date < LatestDate(now);
}

std::string FetchSchedule::LatestPossibleDate(WallClock::time_point now) const {
    // The maximum matters when a calendar puts a set out the evening before but names no early
    // days: LatestDate is then already tomorrow.
    return std::max(LatestDate(now), DayOf(now + m_calendar->DaysOutEarly()));
}

bool FetchSchedule::IsCurrent(std::string_view date, WallClock::time_point now) const {
    return date >= LatestDate(now) && date <= LatestPossibleDate(now);
}

std::string FetchSchedule::DayOf(WallClock::time_point time) {
    const std::chrono::year_month_day day(std::chrono::floor<days>(time));
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(day.year()),
                  static_cast<unsigned>(day.month()), static_cast<unsigned>(day.day()));
    return text;
}

int FetchSchedule::MissesAt(WallClock::time_point now) const {
    // Only the count returned drops to zero; m_misses keeps its value until the next Attempted.
    if (m_lastWall && LatestPublication(now) > *m_lastWall) {
        return 0;
    }
    return m_misses;
}

SteadyClock::duration
FetchSchedule::UntilNextAttempt(WallClock::time_point wallNow, SteadyClock::time_point steadyNow,
                                const std::optional<std::string>& dateInHand) const {
    if (!m_lastSteady) {
        return SteadyClock::duration::zero();
    }
    const SteadyClock::duration since = steadyNow - *m_lastSteady;
    const SteadyClock::duration earliest = m_settings.minInterval - since;
    SteadyClock::duration due;
    const int misses = MissesAt(wallNow);
    if (dateInHand && IsCurrent(*dateInHand, wallNow)) {
        // Measured from now, so since is not taken off, unlike the pause below.
        due = std::chrono::duration_cast<SteadyClock::duration>(NextPublication(wallNow) - wallNow);
    } else if (misses <= 0) {
        due = SteadyClock::duration::zero();
    } else {
        auto pause = m_settings.retry;
        // With the default settings, 1, 2, 3 and 4 misses give 5, 10, 20 and 40 minutes; a fifth
        // gives 80, cut to 60 below.
        for (int i = 1; i < std::min(misses, kMaxDoublings) && pause < m_settings.maxRetry; ++i) {
            pause *= 2;
        }
        due = std::min(pause, m_settings.maxRetry) - since;
    }
    // The later of the two wins, so minInterval holds even when a publication falls due right
    // after an attempt.
    return std::max(due, earliest);
}

void FetchSchedule::Attempted(WallClock::time_point wallAt, SteadyClock::time_point steadyAt,
                              bool renewed) {
    // Must run before m_lastWall is overwritten, since MissesAt compares with the previous
    // attempt. After six misses, the first miss past a new publication counts as 1, not 7.
    m_misses = renewed ? 0 : MissesAt(wallAt) + 1;
    m_lastWall = wallAt;
    m_lastSteady = steadyAt;
}

} // namespace gateway
