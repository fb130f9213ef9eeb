#include "gateway/FetchSchedule.h"

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono;
using gateway::DailyCalendar;
using gateway::EcbCalendar;
using gateway::FetchSchedule;
using gateway::PublicationCalendar;
using gateway::ScheduleSettings;
using gateway::SteadyClock;
using gateway::WallClock;

WallClock::time_point At(year_month_day day, int hour, int minute = 0) {
    return sys_days(day) + hours(hour) + minutes(minute);
}

// The tests' steady clock: any fixed offset from the wall clock will do
// while neither is set.
SteadyClock::time_point SteadyAt(WallClock::time_point wall) {
    return SteadyClock::time_point(duration_cast<SteadyClock::duration>(wall.time_since_epoch()));
}

// 2026-12-15 is a Tuesday in winter time (16:00 Berlin = 15:00 UTC);
// 2026-07-01 a Wednesday in summer time (16:00 Berlin = 14:00 UTC).
constexpr year_month_day kTuesday = 2026y / December / 15;
constexpr year_month_day kMonday = 2026y / December / 14;
constexpr year_month_day kFriday = 2026y / December / 18;
constexpr year_month_day kSaturday = 2026y / December / 19;
constexpr year_month_day kNextMonday = 2026y / December / 21;
constexpr year_month_day kSummerWednesday = 2026y / July / 1;
// Christmas Day 2026 is a Friday, New Year's Day 2027 too.
constexpr year_month_day kChristmasEve = 2026y / December / 24;
constexpr year_month_day kChristmas = 2026y / December / 25;
constexpr year_month_day kAfterChristmas = 2026y / December / 28;

struct PublicationCase {
    const char* name;
    WallClock::time_point now;
    WallClock::time_point latest;
    WallClock::time_point next;
};

class PublicationTest : public testing::TestWithParam<PublicationCase> {};

TEST_P(PublicationTest, LatestAndNextAreWorkingDaysAtFourInBerlin) {
    const FetchSchedule schedule;
    EXPECT_EQ(schedule.LatestPublication(GetParam().now), GetParam().latest);
    EXPECT_EQ(schedule.NextPublication(GetParam().now), GetParam().next);
}

INSTANTIATE_TEST_SUITE_P(
    Schedule, PublicationTest,
    testing::Values(
        PublicationCase{"WeekdayMorning", At(kTuesday, 12), At(kMonday, 15), At(kTuesday, 15)},
        PublicationCase{"AtPublication", At(kTuesday, 15), At(kTuesday, 15),
                        At(2026y / December / 16, 15)},
        PublicationCase{"Weekend", At(kSaturday, 10), At(kFriday, 15), At(kNextMonday, 15)},
        PublicationCase{"MondayBeforePublication", At(kNextMonday, 9), At(kFriday, 15),
                        At(kNextMonday, 15)},
        PublicationCase{"Summer", At(kSummerWednesday, 14, 30), At(kSummerWednesday, 14),
                        At(2026y / July / 2, 14)},
        // Summer time starts on Sunday 2026-03-29.
        PublicationCase{"AcrossTheSpringChange", At(2026y / March / 28, 12),
                        At(2026y / March / 27, 15), At(2026y / March / 30, 14)},
        // ...and ends on Sunday 2026-10-25.
        PublicationCase{"AcrossTheAutumnChange", At(2026y / October / 24, 12),
                        At(2026y / October / 23, 14), At(2026y / October / 26, 15)},
        PublicationCase{"ChristmasDay", At(kChristmas, 16), At(kChristmasEve, 15),
                        At(kAfterChristmas, 15)},
        PublicationCase{"NewYearsDay", At(2027y / January / 1, 16), At(2026y / December / 31, 15),
                        At(2027y / January / 4, 15)},
        // Easter 2027 is on 28 March, the day summer time starts.
        PublicationCase{"GoodFriday", At(2027y / March / 26, 16), At(2027y / March / 25, 15),
                        At(2027y / March / 30, 14)},
        PublicationCase{"EasterMonday", At(2027y / March / 29, 16), At(2027y / March / 25, 15),
                        At(2027y / March / 30, 14)},
        // 1 May 2026 is a Friday.
        PublicationCase{"LabourDay", At(2026y / May / 1, 16), At(2026y / April / 30, 14),
                        At(2026y / May / 4, 14)}),
    [](const testing::TestParamInfo<PublicationCase>& caseInfo) { return caseInfo.param.name; });

struct EasterCase {
    int year;
    year_month_day sunday;
};

class EasterTest : public testing::TestWithParam<EasterCase> {};

TEST_P(EasterTest, IsTheGregorianEasterSunday) {
    EXPECT_EQ(gateway::EasterSunday(year(GetParam().year)), sys_days(GetParam().sunday));
}

// The earliest and latest possible dates among them (22 March, 25 April).
INSTANTIATE_TEST_SUITE_P(
    Years, EasterTest,
    testing::Values(EasterCase{2024, 2024y / March / 31}, EasterCase{2025, 2025y / April / 20},
                    EasterCase{2026, 2026y / April / 5}, EasterCase{2027, 2027y / March / 28},
                    EasterCase{2038, 2038y / April / 25}, EasterCase{2285, 2285y / March / 22},
                    EasterCase{2000, 2000y / April / 23}, EasterCase{2100, 2100y / March / 28}),
    [](const testing::TestParamInfo<EasterCase>& caseInfo) {
        return std::to_string(caseInfo.param.year);
    });

struct ClosingCase {
    const char* name;
    year_month_day day;
    bool closed;
};

class ClosingDayTest : public testing::TestWithParam<ClosingCase> {};

TEST_P(ClosingDayTest, FollowsTheTargetCalendar) {
    EXPECT_EQ(EcbCalendar::IsClosingDay(sys_days(GetParam().day)), GetParam().closed);
    EXPECT_EQ(EcbCalendar().Publishes(sys_days(GetParam().day)), !GetParam().closed);
}

INSTANTIATE_TEST_SUITE_P(
    Days, ClosingDayTest,
    testing::Values(ClosingCase{"Tuesday", kTuesday, false},
                    ClosingCase{"Saturday", kSaturday, true},
                    ClosingCase{"Sunday", 2026y / December / 20, true},
                    ClosingCase{"ChristmasEve", kChristmasEve, false},
                    ClosingCase{"ChristmasDay", kChristmas, true},
                    // A Monday, 26 December 2022.
                    ClosingCase{"BoxingDay", 2022y / December / 26, true},
                    ClosingCase{"DayAfterBoxingDay", 2022y / December / 27, false},
                    ClosingCase{"NewYearsEve", 2026y / December / 31, false},
                    ClosingCase{"NewYearsDay", 2027y / January / 1, true},
                    ClosingCase{"SecondOfJanuary", 2026y / January / 2, false},
                    ClosingCase{"MaundyThursday", 2026y / April / 2, false},
                    ClosingCase{"GoodFriday", 2026y / April / 3, true},
                    ClosingCase{"EasterMonday", 2026y / April / 6, true},
                    ClosingCase{"EasterTuesday", 2026y / April / 7, false},
                    ClosingCase{"LabourDay", 2026y / May / 1, true},
                    // Holidays of Germany that are not TARGET's.
                    ClosingCase{"AscensionDay", 2026y / May / 14, false},
                    ClosingCase{"GermanUnityDay", 2024y / October / 3, false}),
    [](const testing::TestParamInfo<ClosingCase>& caseInfo) { return caseInfo.param.name; });

struct OutOfDateCase {
    const char* name;
    std::shared_ptr<const PublicationCalendar> calendar; // null: the central bank's
    WallClock::time_point now;
    const char* date;
    bool outOfDate;
};

void PrintTo(const OutOfDateCase& c, std::ostream* out) {
    *out << c.name;
}

class OutOfDateTest : public testing::TestWithParam<OutOfDateCase> {};

TEST_P(OutOfDateTest, OnlyOnceTheCalendarHasALaterSetOut) {
    const FetchSchedule schedule({}, GetParam().calendar);
    EXPECT_EQ(schedule.IsOutOfDate(GetParam().date, GetParam().now), GetParam().outOfDate);
}

const auto kAtOnePm = std::make_shared<DailyCalendar>(hours(13));
// A publisher that puts out the set of a date at 15:00 UTC the day before.
const auto kDayAhead = std::make_shared<DailyCalendar>(-hours(9));

INSTANTIATE_TEST_SUITE_P(
    Calendars, OutOfDateTest,
    testing::Values(
        OutOfDateCase{"BeforeThePublication", nullptr, At(kTuesday, 14, 59), "2026-12-14", false},
        OutOfDateCase{"AtThePublication", nullptr, At(kTuesday, 15), "2026-12-14", true},
        OutOfDateCase{"SetOfTheDay", nullptr, At(kTuesday, 20), "2026-12-15", false},
        OutOfDateCase{"FridaysOnSunday", nullptr, At(2026y / December / 20, 23), "2026-12-18",
                      false},
        OutOfDateCase{"ChristmasEvesOnChristmasDay", nullptr, At(kChristmas, 20), "2026-12-24",
                      false},
        OutOfDateCase{"ChristmasEvesOnBoxingDay", nullptr, At(2026y / December / 26, 20),
                      "2026-12-24", false},
        OutOfDateCase{"ChristmasEvesAfterMondaysPublication", nullptr, At(kAfterChristmas, 15),
                      "2026-12-24", true},
        OutOfDateCase{"ThursdaysOnEasterMonday", nullptr, At(2027y / March / 29, 20), "2027-03-25",
                      false},
        OutOfDateCase{"EveryDayBeforeItsTime", kAtOnePm, At(kChristmas, 12), "2026-12-24", false},
        OutOfDateCase{"EveryDayAfterItsTime", kAtOnePm, At(kChristmas, 13), "2026-12-24", true},
        OutOfDateCase{"EveryDayOnSunday", kAtOnePm, At(2026y / December / 20, 14), "2026-12-19",
                      true},
        OutOfDateCase{"DayAheadInTheEvening", kDayAhead, At(kTuesday, 16), "2026-12-15", true},
        OutOfDateCase{"DayAheadWithTomorrows", kDayAhead, At(kTuesday, 16), "2026-12-16", false}),
    [](const testing::TestParamInfo<OutOfDateCase>& caseInfo) { return caseInfo.param.name; });

struct PossibleDateCase {
    const char* name;
    std::shared_ptr<const PublicationCalendar> calendar; // null: the central bank's
    WallClock::time_point now;
    const char* latestPossible;
    // The day after: a set of that date is a wrong file or a wrong clock.
    const char* beyond;
};

void PrintTo(const PossibleDateCase& c, std::ostream* out) {
    *out << c.name;
}

class PossibleDateTest : public testing::TestWithParam<PossibleDateCase> {};

// The latest date a set may bear: today's, a day on for a publisher that
// fixes a day's set the day before, or the date of a set already out.
TEST_P(PossibleDateTest, IsTodayOrWhatTheCalendarAllows) {
    const PossibleDateCase& c = GetParam();
    const FetchSchedule schedule({}, c.calendar);
    EXPECT_EQ(schedule.LatestPossibleDate(c.now), c.latestPossible);
    EXPECT_TRUE(schedule.IsCurrent(c.latestPossible, c.now));
    EXPECT_FALSE(schedule.IsCurrent(c.beyond, c.now));
}

// A set due from midnight, given from the afternoon before.
const auto kFixedTheDayBefore = std::make_shared<DailyCalendar>(minutes(0), days(1));

INSTANTIATE_TEST_SUITE_P(
    Calendars, PossibleDateTest,
    testing::Values(PossibleDateCase{"CentralBankBeforeThePublication", nullptr, At(kTuesday, 12),
                                     "2026-12-15", "2026-12-16"},
                    PossibleDateCase{"CentralBankOnSunday", nullptr, At(2026y / December / 20, 12),
                                     "2026-12-20", "2026-12-21"},
                    PossibleDateCase{"EveryDayCalendar", kAtOnePm, At(kTuesday, 12), "2026-12-15",
                                     "2026-12-16"},
                    PossibleDateCase{"FixedTheDayBefore", kFixedTheDayBefore, At(kTuesday, 12),
                                     "2026-12-16", "2026-12-17"},
                    PossibleDateCase{"FixedTheDayBeforeJustBeforeMidnight", kFixedTheDayBefore,
                                     At(kTuesday, 23, 59), "2026-12-16", "2026-12-17"},
                    PossibleDateCase{"FixedTheDayBeforeAtMidnight", kFixedTheDayBefore,
                                     At(2026y / December / 16, 0), "2026-12-17", "2026-12-18"},
                    PossibleDateCase{"DayAheadOnceOut", kDayAhead, At(kTuesday, 16), "2026-12-16",
                                     "2026-12-17"}),
    [](const testing::TestParamInfo<PossibleDateCase>& caseInfo) { return caseInfo.param.name; });

struct AttemptCase {
    const char* name;
    WallClock::time_point now;
    std::optional<std::string> dateInHand;
    std::optional<WallClock::time_point> lastAttempt;
    int misses;
    // From now; zero: at once.
    WallClock::duration wait;
};

void PrintTo(const AttemptCase& c, std::ostream* out) {
    *out << c.name;
}

class AttemptTest : public testing::TestWithParam<AttemptCase> {};

TEST_P(AttemptTest, IsDueWhenTheScheduleSays) {
    const AttemptCase& c = GetParam();
    FetchSchedule schedule;
    if (c.lastAttempt) {
        schedule.Attempted(*c.lastAttempt, SteadyAt(*c.lastAttempt), c.misses == 0);
        for (int miss = 1; miss < c.misses; ++miss) {
            schedule.Attempted(*c.lastAttempt, SteadyAt(*c.lastAttempt), false);
        }
        ASSERT_EQ(schedule.misses(), c.misses);
    }
    const SteadyClock::duration wait =
        schedule.UntilNextAttempt(c.now, SteadyAt(c.now), c.dateInHand);
    EXPECT_EQ(std::max(wait, SteadyClock::duration::zero()),
              duration_cast<SteadyClock::duration>(c.wait));
}

INSTANTIATE_TEST_SUITE_P(
    Schedule, AttemptTest,
    testing::Values(
        AttemptCase{"AtStart", At(kTuesday, 12), "2026-12-14", std::nullopt, 0, {}},
        AttemptCase{"FreshSetWaitsForThePublication", At(kTuesday, 12), "2026-12-14",
                    At(kTuesday, 11), 0, hours(3)},
        AttemptCase{"FreshOverTheWeekend", At(kSaturday, 12), "2026-12-18", At(kFriday, 16), 0,
                    hours(48 + 3)},
        AttemptCase{"FreshOverChristmas", At(kChristmas, 12), "2026-12-24", At(kChristmasEve, 16),
                    0, hours(72 + 3)},
        AttemptCase{"StaleSetAtOnce", At(kTuesday, 15, 30), "2026-12-14", At(kTuesday, 12), 0, {}},
        AttemptCase{"NoSetAtOnce", At(kTuesday, 15, 30), std::nullopt, At(kTuesday, 12), 0, {}},
        AttemptCase{"NeverCloserThanTheLeastInterval", At(kTuesday, 15, 1), "2026-12-14",
                    At(kTuesday, 15), 0, minutes(4)},
        AttemptCase{"FirstMissWaitsTheRetry", At(kTuesday, 15, 1), "2026-12-14", At(kTuesday, 15),
                    1, minutes(4)},
        AttemptCase{"ThirdMissWaitsFourTimesAsLong", At(kTuesday, 15, 1), std::nullopt,
                    At(kTuesday, 15), 3, minutes(19)},
        AttemptCase{"BackOffStopsAtAnHour", At(kTuesday, 15, 1), "2026-12-14", At(kTuesday, 15), 40,
                    minutes(59)},
        // Friday's set, out of date since Monday's publication, after a long
        // outage: the pause runs until the next publication falls due...
        AttemptCase{"LongBackOffBeforeAPublication", At(kTuesday, 14, 40), "2026-12-11",
                    At(kTuesday, 14, 30), 10, minutes(50)},
        // ...and then starts again from nothing.
        AttemptCase{"BackOffRestartsWhenAPublicationFallsDue",
                    At(kTuesday, 15),
                    "2026-12-11",
                    At(kTuesday, 14, 30),
                    10,
                    {}},
        // A set dated after the wall clock's day: the clock is behind, so
        // the calendar cannot say the set is fresh; the retries go on.
        AttemptCase{"SetAheadOfTheClockIsAskedForAgain", At(kTuesday, 12), "2026-12-17",
                    At(kTuesday, 11, 59), 3, minutes(19)}),
    [](const testing::TestParamInfo<AttemptCase>& caseInfo) { return caseInfo.param.name; });

// The central bank over the turn of 2026, written out day by day rather
// than computed, so that the schedule's calendar is checked against it: closed
// on weekends, 25 and 26 December and 1 January; 16:00 in Berlin is 15:00 UTC.
class WinterHolidays : public PublicationCalendar {
public:
    bool Publishes(sys_days date) const override {
        const weekday day(date);
        return day != Saturday && day != Sunday && date != sys_days(kChristmas) &&
               date != sys_days(2026y / December / 26) && date != sys_days(2027y / January / 1);
    }
    WallClock::time_point PublishedAt(sys_days date) const override { return date + hours(15); }
};

// A publisher whose file comes out a few minutes after its calendar's time,
// reached at every attempt, and the schedule run on clocks that jump from
// one due attempt to the next.
std::string LatestOut(const PublicationCalendar& calendar, WallClock::time_point now) {
    constexpr minutes kLate{3};
    for (sys_days day = floor<days>(now) + days(1);; day -= days(1)) {
        if (calendar.Publishes(day) && calendar.PublishedAt(day) + kLate <= now) {
            return FetchSchedule::DayOf(day);
        }
    }
}

// Requests a day from start (with a set in hand) to end.
std::map<std::string, int> RequestsPerDay(std::shared_ptr<const PublicationCalendar> calendar,
                                          const PublicationCalendar& publisher,
                                          WallClock::time_point start, std::string inHand,
                                          WallClock::time_point end) {
    FetchSchedule schedule({}, calendar);
    std::map<std::string, int> requests;
    WallClock::time_point wall = start;
    SteadyClock::time_point steady = SteadyAt(start);
    while (wall < end) {
        const SteadyClock::duration wait = schedule.UntilNextAttempt(wall, steady, inHand);
        if (wait > SteadyClock::duration::zero()) {
            wall += duration_cast<WallClock::duration>(wait);
            steady += wait;
            continue;
        }
        ++requests[FetchSchedule::DayOf(wall)];
        const std::string got = LatestOut(publisher, wall);
        const bool advanced = got > inHand;
        inHand = std::max(inHand, got);
        schedule.Attempted(wall, steady, advanced || schedule.IsCurrent(inHand, wall));
    }
    return requests;
}

// Two requests a working day (the file comes a little after its time);
// none on the days the bank is closed, beyond the one at start.
TEST(FetchSchedule, ChristmasWeekCostsNoRequestsOnClosingDays) {
    const std::map<std::string, int> requests =
        RequestsPerDay(std::make_shared<EcbCalendar>(), WinterHolidays(), At(kSaturday, 12),
                       "2026-12-18", At(2027y / January / 5, 0));
    const std::map<std::string, int> expected{
        {"2026-12-19", 1}, {"2026-12-21", 2}, {"2026-12-22", 2}, {"2026-12-23", 2},
        {"2026-12-24", 2}, {"2026-12-28", 2}, {"2026-12-29", 2}, {"2026-12-30", 2},
        {"2026-12-31", 2}, {"2027-01-04", 2}};
    EXPECT_EQ(requests, expected);
}

// A publisher with a set every day is asked every day, holidays or not.
TEST(FetchSchedule, EveryDayCalendarIsAskedEveryDay) {
    const std::map<std::string, int> requests = RequestsPerDay(
        kAtOnePm, *kAtOnePm, At(kChristmasEve, 14), "2026-12-24", At(kAfterChristmas, 0));
    const std::map<std::string, int> expected{
        {"2026-12-24", 1}, {"2026-12-25", 2}, {"2026-12-26", 2}, {"2026-12-27", 2}};
    EXPECT_EQ(requests, expected);
}

struct JumpCase {
    const char* name;
    hours jump;
};

class ClockJumpTest : public testing::TestWithParam<JumpCase> {};

// A publisher that cannot be reached, asked from a set a week old (out of
// date by the clock before and after), while the wall clock is set back or
// forward: the attempts go on at most the longest pause apart on the steady
// clock, throughout.
TEST_P(ClockJumpTest, NeverStopsTheAttempts) {
    const ScheduleSettings settings;
    FetchSchedule schedule(settings);
    const std::string inHand = "2026-12-08";
    WallClock::time_point wall = At(kTuesday, 16);
    SteadyClock::time_point steady = SteadyAt(wall);
    const SteadyClock::time_point jumpAt = steady + hours(6);
    const SteadyClock::time_point end = steady + hours(72);
    bool jumped = false;
    std::vector<SteadyClock::time_point> attempts;
    while (steady < end) {
        if (!jumped && steady >= jumpAt) {
            wall += GetParam().jump;
            jumped = true;
        }
        SteadyClock::duration wait = schedule.UntilNextAttempt(wall, steady, inHand);
        if (wait > SteadyClock::duration::zero()) {
            // Woken at least every ten minutes, as the fetch thread is.
            wait = std::min<SteadyClock::duration>(wait, minutes(10));
            wall += duration_cast<WallClock::duration>(wait);
            steady += wait;
            continue;
        }
        attempts.push_back(steady);
        schedule.Attempted(wall, steady, false);
    }
    ASSERT_GE(attempts.size(), 2U);
    for (std::size_t i = 1; i < attempts.size(); ++i) {
        EXPECT_LE(attempts[i] - attempts[i - 1], settings.maxRetry) << "after attempt " << i;
    }
    EXPECT_GE(attempts.back(), end - settings.maxRetry);
}

INSTANTIATE_TEST_SUITE_P(Jumps, ClockJumpTest,
                         testing::Values(JumpCase{"BackTwoDays", hours(-48)},
                                         JumpCase{"BackAnHour", hours(-1)},
                                         JumpCase{"ForwardThreeDays", hours(72)}),
                         [](const testing::TestParamInfo<JumpCase>& caseInfo) {
                             return caseInfo.param.name;
                         });

} // namespace
