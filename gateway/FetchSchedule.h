#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace gateway {

using WallClock = std::chrono::system_clock;
using SteadyClock = std::chrono::steady_clock;

// When the central bank publishes, in Berlin's local time, and the words the
// usage text, the manual page, the README and scripts/run say it in (a test
// holds them to these).
inline constexpr std::chrono::hours kPublicationHour{16};
inline constexpr const char* kPublicationTime = "about 16:00 Berlin time on working days";

// When a publisher puts out its sets, on the wall clock: which dates have a
// set, and when the set of a date comes out. PublishedAt grows with the date
// and stays within a day of it.
class PublicationCalendar {
public:
    virtual ~PublicationCalendar() = default;
    virtual bool Publishes(std::chrono::sys_days date) const = 0;
    virtual WallClock::time_point PublishedAt(std::chrono::sys_days date) const = 0;
    // How many days after today's date (UTC) a set may be dated and already
    // out: a publisher that fixes a day's set the day before gives it early.
    virtual std::chrono::days DaysOutEarly() const { return std::chrono::days(0); }
};

// The central bank: a set on each working day of its TARGET calendar, at
// kPublicationHour Berlin time. Closed on Saturdays and Sundays, 1 January,
// Good Friday, Easter Monday, 1 May, 25 and 26 December.
class EcbCalendar : public PublicationCalendar {
public:
    static bool IsClosingDay(std::chrono::sys_days date);
    bool Publishes(std::chrono::sys_days date) const override;
    WallClock::time_point PublishedAt(std::chrono::sys_days date) const override;
};

// A publisher with a set for every date, due at a fixed time from the start
// of that date (UTC); a negative time: the evening before. outEarly: how
// many days ahead of its date a set may already be given.
class DailyCalendar : public PublicationCalendar {
public:
    explicit DailyCalendar(std::chrono::minutes fromMidnightUtc = {},
                           std::chrono::days outEarly = {})
        : m_fromMidnight(fromMidnightUtc)
        , m_outEarly(outEarly) {}
    bool Publishes(std::chrono::sys_days date) const override;
    WallClock::time_point PublishedAt(std::chrono::sys_days date) const override;
    std::chrono::days DaysOutEarly() const override { return m_outEarly; }

private:
    std::chrono::minutes m_fromMidnight;
    std::chrono::days m_outEarly;
};

// Easter Sunday of a year of the Gregorian calendar.
std::chrono::sys_days EasterSunday(std::chrono::year year);

// When to ask for new rates. The set in hand is out of date once the
// publisher's calendar says a later set is out. An out-of-date set is asked
// for at once, and again after each miss (a failed fetch, or one that
// brought no newer set, as when publication runs late) with a doubling
// pause, which starts again when a publication falls due; an up-to-date set
// waits for the next publication, so that closing days cost no requests.
// Never two attempts closer than minInterval. The pauses run on the steady
// clock, so that a wall clock set back or forward never holds them off; the
// wall clock only reads the calendar.
struct ScheduleSettings {
    std::chrono::seconds minInterval{std::chrono::minutes(5)};
    std::chrono::seconds retry{std::chrono::minutes(5)};
    std::chrono::seconds maxRetry{std::chrono::hours(1)};
};

class FetchSchedule {
public:
    explicit FetchSchedule(ScheduleSettings settings = {},
                           std::shared_ptr<const PublicationCalendar> calendar = nullptr);
    // (A null calendar: the central bank's.)

    const PublicationCalendar& calendar() const { return *m_calendar; }

    // The latest publication at or before now, and the first after now.
    WallClock::time_point LatestPublication(WallClock::time_point now) const;
    WallClock::time_point NextPublication(WallClock::time_point now) const;
    // The date (YYYY-MM-DD) of the latest set out by now.
    std::string LatestDate(WallClock::time_point now) const;
    // Whether the set of a date (YYYY-MM-DD) is out of date at now: the
    // publisher should have put out a later one by then.
    bool IsOutOfDate(std::string_view date, WallClock::time_point now) const;
    // The latest date a set can bear at now; a later one is a wrong file, or
    // the wall clock is behind.
    std::string LatestPossibleDate(WallClock::time_point now) const;
    // Whether a set of that date needs no fetch at now: not out of date, and
    // not of a date still to come by the wall clock (which then is wrong, so
    // the attempts go on).
    bool IsCurrent(std::string_view date, WallClock::time_point now) const;
    // The day of a time in UTC, YYYY-MM-DD.
    static std::string DayOf(WallClock::time_point time);

    // How long from steadyNow until the next attempt is due; zero or less:
    // now. dateInHand: the date of the set served.
    SteadyClock::duration UntilNextAttempt(WallClock::time_point wallNow,
                                           SteadyClock::time_point steadyNow,
                                           const std::optional<std::string>& dateInHand) const;
    // Records an attempt begun at these times. renewed: it brought a newer
    // set, or the set in hand is current; anything else is a miss.
    void Attempted(WallClock::time_point wallAt, SteadyClock::time_point steadyAt, bool renewed);
    // Attempts in a row that were misses.
    int misses() const { return m_misses; }

private:
    // Misses that count for the pause at now: none once a publication has
    // fallen due since the last attempt.
    int MissesAt(WallClock::time_point now) const;

    ScheduleSettings m_settings;
    std::shared_ptr<const PublicationCalendar> m_calendar;
    std::optional<WallClock::time_point> m_lastWall;
    std::optional<SteadyClock::time_point> m_lastSteady;
    int m_misses = 0;
};

} // namespace gateway
