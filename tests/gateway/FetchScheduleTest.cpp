#include "gateway/FetchSchedule.h"

#include <chrono>
#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono;
using gateway::FetchSchedule;
using gateway::WallClock;

WallClock::time_point At(year_month_day day, int hour, int minute = 0) {
    return sys_days(day) + hours(hour) + minutes(minute);
}

// 2026-12-15 is a Tuesday in winter time (16:00 Berlin = 15:00 UTC);
// 2026-07-01 a Wednesday in summer time (16:00 Berlin = 14:00 UTC).
constexpr year_month_day kTuesday = 2026y / December / 15;
constexpr year_month_day kMonday = 2026y / December / 14;
constexpr year_month_day kFriday = 2026y / December / 18;
constexpr year_month_day kSaturday = 2026y / December / 19;
constexpr year_month_day kNextMonday = 2026y / December / 21;
constexpr year_month_day kSummerWednesday = 2026y / July / 1;

struct PublicationCase {
    const char* name;
    WallClock::time_point now;
    WallClock::time_point latest;
    WallClock::time_point next;
};

class PublicationTest : public testing::TestWithParam<PublicationCase> {};

TEST_P(PublicationTest, LatestAndNextAreWeekdaysAtFourInBerlin) {
    EXPECT_EQ(FetchSchedule::LatestPublication(GetParam().now), GetParam().latest);
    EXPECT_EQ(FetchSchedule::NextPublication(GetParam().now), GetParam().next);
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
                        At(2026y / October / 23, 14), At(2026y / October / 26, 15)}),
    [](const testing::TestParamInfo<PublicationCase>& caseInfo) { return caseInfo.param.name; });

struct AttemptCase {
    const char* name;
    WallClock::time_point now;
    std::optional<std::string> dateInHand;
    std::optional<WallClock::time_point> lastAttempt;
    int misses;
    WallClock::time_point due;
};

class AttemptTest : public testing::TestWithParam<AttemptCase> {};

TEST_P(AttemptTest, IsDueWhenTheScheduleSays) {
    const FetchSchedule schedule;
    const AttemptCase& c = GetParam();
    EXPECT_EQ(schedule.NextAttempt(c.now, c.dateInHand, c.lastAttempt, c.misses), c.due);
}

INSTANTIATE_TEST_SUITE_P(
    Schedule, AttemptTest,
    testing::Values(AttemptCase{"AtStart", At(kTuesday, 12), "2026-12-14", std::nullopt, 0,
                                At(kTuesday, 12)},
                    AttemptCase{"FreshSetWaitsForThePublication", At(kTuesday, 12), "2026-12-14",
                                At(kTuesday, 11), 0, At(kTuesday, 15)},
                    AttemptCase{"FreshOverTheWeekend", At(kSaturday, 12), "2026-12-18",
                                At(kFriday, 16), 0, At(kNextMonday, 15)},
                    AttemptCase{"StaleSetAtOnce", At(kTuesday, 15, 30), "2026-12-14",
                                At(kTuesday, 12), 0, At(kTuesday, 15, 30)},
                    AttemptCase{"NoSetAtOnce", At(kTuesday, 15, 30), std::nullopt, At(kTuesday, 12),
                                0, At(kTuesday, 15, 30)},
                    AttemptCase{"NeverCloserThanTheLeastInterval", At(kTuesday, 15, 1),
                                "2026-12-14", At(kTuesday, 15), 0, At(kTuesday, 15, 5)},
                    AttemptCase{"FirstMissWaitsTheRetry", At(kTuesday, 15, 1), "2026-12-14",
                                At(kTuesday, 15), 1, At(kTuesday, 15, 5)},
                    AttemptCase{"ThirdMissWaitsFourTimesAsLong", At(kTuesday, 15, 1), std::nullopt,
                                At(kTuesday, 15), 3, At(kTuesday, 15, 20)},
                    AttemptCase{"BackOffStopsAtAnHour", At(kTuesday, 15, 1), "2026-12-14",
                                At(kTuesday, 15), 40, At(kTuesday, 16)}),
    [](const testing::TestParamInfo<AttemptCase>& caseInfo) { return caseInfo.param.name; });

} // namespace
