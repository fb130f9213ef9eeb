/*
 * Checks how a rate history is read from lines of date and rate, and how the days read are then
 * narrowed to a span and summed up. Reading is all or nothing: an answer either gives its full
 * list of days or raises an error that begins with the number of the offending line. The span and
 * summary tests build their days by hand, so they do not depend on the reader.
 */
#include "rates/RateHistory.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/numbers/ParamNames.h"

namespace {

using rates::HistoryDay;
using rates::HistoryFormatError;
using rates::ParseHistory;
using namespace std::chrono;

// Passed as the most days an answer may hold; the 366 days of a leap year leave room for the short
// bodies here.
constexpr std::size_t kYear = 366;

// Does not check the date: by the rules of the chrono conversion, Day(2025, 2, 29) would quietly
// become 1 March.
sys_days Day(int y, unsigned m, unsigned d) {
    return sys_days(year_month_day(year(y), month(m), day(d)));
}

struct ReadCase {
    std::string name;
    std::string body;
    std::vector<HistoryDay> days;
};

class HistoryReadTest : public testing::TestWithParam<ReadCase> {};

TEST_P(HistoryReadTest, ReadsEachDay) {
    // The rates are compared exactly, without a tolerance, so the reader must arrive at the same
    // double as the literal in the table.
    EXPECT_EQ(ParseHistory(GetParam().body, kYear), GetParam().days);
}

// A line of column names is accepted at the top, even with no day after it, and the last line may
// lack its line end. Days need not be consecutive: 14 March 2025 is a Friday and 17 March the
// Monday after.
INSTANTIATE_TEST_SUITE_P(
    Answers, HistoryReadTest,
    testing::Values(
        ReadCase{"Empty", "", {}},
        ReadCase{"OneDayWithoutLineEnd", "2025-03-14,1.0856", {{Day(2025, 3, 14), 1.0856}}},
        ReadCase{"LineFeeds",
                 "2025-03-13,1.0841\n2025-03-14,1.0856\n",
                 {{Day(2025, 3, 13), 1.0841}, {Day(2025, 3, 14), 1.0856}}},
        ReadCase{"CarriageReturnsAndLineFeeds",
                 "2025-03-13,1.0841\r\n2025-03-14,1.0856\r\n",
                 {{Day(2025, 3, 13), 1.0841}, {Day(2025, 3, 14), 1.0856}}},
        ReadCase{
            "ColumnNamesFirst", "date,rate\n2025-03-14,149.52\n", {{Day(2025, 3, 14), 149.52}}},
        ReadCase{"ColumnNamesAlone", "date,rate\n", {}},
        ReadCase{"GapsOfWeekends",
                 "2025-03-14,1.0856\n2025-03-17,1.09\n",
                 {{Day(2025, 3, 14), 1.0856}, {Day(2025, 3, 17), 1.09}}},
        ReadCase{"WholeNumber", "2025-03-14,2034\n", {{Day(2025, 3, 14), 2034}}},
        ReadCase{"Exponent", "2025-03-14,4.9E-4\n", {{Day(2025, 3, 14), 4.9e-4}}},
        ReadCase{"LeapDay", "2024-02-29,1.08\n", {{Day(2024, 2, 29), 1.08}}},
        ReadCase{"TurnOfTheYear",
                 "2024-12-31,1.04\n2025-01-02,1.03\n",
                 {{Day(2024, 12, 31), 1.04}, {Day(2025, 1, 2), 1.03}}}),
    numbers_test::CaseName<ReadCase>);

struct RefusedCase {
    std::string name;
    std::string body;
    // The line the error names.
    std::string line;
};

class HistoryRefusedTest : public testing::TestWithParam<RefusedCase> {};

TEST_P(HistoryRefusedTest, RefusesTheAnswer) {
    try {
        ParseHistory(GetParam().body, kYear);
        // FAIL returns from the test without throwing, so the handler below does not take it for a
        // refusal. An exception of another type is not caught here and fails the test as well.
        FAIL() << "read without an error";
    } catch (const HistoryFormatError& error) {
        // Only the start of the message is compared, so its further wording is free to change; a
        // failure prints it in full.
        EXPECT_EQ(std::string(error.what()).substr(0, GetParam().line.size()), GetParam().line)
            << error.what();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Answers, HistoryRefusedTest,
    testing::Values(
        RefusedCase{"NoComma", "2025-03-14 1.0856\n", "line 1:"},
        RefusedCase{"EmptyLineInside", "2025-03-13,1.08\n\n2025-03-14,1.09\n", "line 2:"},
        RefusedCase{"BlankLineAtTheEnd", "2025-03-14,1.08\n\n", "line 2:"},
        RefusedCase{"ThirdColumn", "2025-03-14,1.08,1.09\n", "line 1:"},
        RefusedCase{"NoRate", "2025-03-14,\n", "line 1:"},
        RefusedCase{"ZeroRate", "2025-03-14,0\n", "line 1:"},
        RefusedCase{"ZeroInExponent", "2025-03-14,0E5\n", "line 1:"},
        RefusedCase{"NegativeRate", "2025-03-14,-1.08\n", "line 1:"},
        RefusedCase{"SignedRate", "2025-03-14,+1.08\n", "line 1:"},
        RefusedCase{"SpaceBeforeRate", "2025-03-14, 1.08\n", "line 1:"},
        RefusedCase{"SpaceAfterRate", "2025-03-14,1.08 \n", "line 1:"},
        RefusedCase{"CommaAsSeparator", "2025-03-14,1,08\n", "line 1:"},
        RefusedCase{"PointWithoutDigits", "2025-03-14,1.\n", "line 1:"},
        RefusedCase{"LeadingPoint", "2025-03-14,.5\n", "line 1:"},
        RefusedCase{"Infinity", "2025-03-14,inf\n", "line 1:"},
        RefusedCase{"NotANumber", "2025-03-14,nan\n", "line 1:"},
        RefusedCase{"Hexadecimal", "2025-03-14,0x1p3\n", "line 1:"},
        RefusedCase{"Overflow", "2025-03-14,1E999\n", "line 1:"},
        RefusedCase{"VeryLongRate", "2025-03-14,1." + std::string(40, '1') + "\n", "line 1:"},
        RefusedCase{"NoSuchDay", "2025-02-29,1.08\n", "line 1:"},
        RefusedCase{"NoSuchMonth", "2025-13-01,1.08\n", "line 1:"},
        RefusedCase{"ShortDate", "2025-3-14,1.08\n", "line 1:"},
        RefusedCase{"OtherDateOrder", "14.03.2025,1.08\n", "line 1:"},
        RefusedCase{"NewestFirst", "2025-03-14,1.08\n2025-03-13,1.09\n", "line 2:"},
        RefusedCase{"SameDayTwice", "2025-03-14,1.08\n2025-03-14,1.09\n", "line 2:"},
        RefusedCase{"ColumnNamesLater", "2025-03-14,1.08\ndate,rate\n", "line 2:"},
        RefusedCase{"HtmlPage", "<html><body>Not Found</body></html>", "line 1:"},
        RefusedCase{"NullByte", std::string("2025-03-14,1.08\0", 16), "line 1:"}),
    numbers_test::CaseName<RefusedCase>);

// The limit is inclusive: four days pass with a limit of 4. With a limit of 3 the answer is
// refused as a whole, not cut down to three days.
TEST(HistoryLimitTest, TakesAsManyDaysAsAllowedAndNoMore) {
    std::string body;
    for (unsigned d = 1; d <= 4; ++d)
        body += rates::DateText(Day(2025, 3, d)) + ",1.0" + std::to_string(d) + "\n";
    EXPECT_EQ(ParseHistory(body, 4).size(), 4u);
    EXPECT_THROW(ParseHistory(body, 3), HistoryFormatError);
}

TEST(HistoryDateTest, WritesFourDigitYearsAndTwoDigitMonthsAndDays) {
    EXPECT_EQ(rates::DateText(Day(2025, 3, 4)), "2025-03-04");
    EXPECT_EQ(rates::DateText(Day(2024, 12, 31)), "2024-12-31");
}

TEST(HistorySpanTest, KeepsTheDaysOfTheSpanUpToToday) {
    const std::vector<HistoryDay> days = {{Day(2025, 1, 1), 1.0},
                                          {Day(2025, 2, 28), 2.0},
                                          {Day(2025, 3, 1), 3.0},
                                          {Day(2025, 3, 30), 4.0}};
    const sys_days today = Day(2025, 3, 30);
    // 30 days up to 30 March begin on 1 March.
    const auto month = rates::LastDays(days, 30, today);
    ASSERT_EQ(month.size(), 2u);
    EXPECT_EQ(month.front().date, Day(2025, 3, 1));
    // Today counts as a day of the span, so 31 days up to 30 March reach back 30 days, to 28
    // February, and take in one entry more.
    EXPECT_EQ(rates::LastDays(days, 31, today).size(), 3u);
    EXPECT_EQ(rates::LastDays(days, 365, today).size(), 4u);
    // 30 days up to 29 March begin on 28 February; a day after today (the
    // service's clock ahead of ours) is left out.
    const auto before = rates::LastDays(days, 30, Day(2025, 3, 29));
    ASSERT_EQ(before.size(), 2u);
    EXPECT_EQ(before.front().date, Day(2025, 2, 28));
    EXPECT_EQ(before.back().date, Day(2025, 3, 1));
    // These 30 days begin on 3 December 2025, long after the last entry; the result is an empty
    // list, not an error.
    EXPECT_TRUE(rates::LastDays(days, 30, Day(2026, 1, 1)).empty());
}

TEST(HistorySummaryTest, NamesFirstLastLowestAndHighestDays) {
    EXPECT_FALSE(rates::Summarize({}).has_value());
    // 1.02 and 1.09 each occur twice, on different dates. Whole days are compared below, so
    // picking the later of two equal rates would fail.
    const std::vector<HistoryDay> days = {{Day(2025, 3, 10), 1.05}, {Day(2025, 3, 11), 1.02},
                                          {Day(2025, 3, 12), 1.09}, {Day(2025, 3, 13), 1.02},
                                          {Day(2025, 3, 14), 1.09}, {Day(2025, 3, 17), 1.07}};
    const auto summary = rates::Summarize(days);
    ASSERT_TRUE(summary.has_value());
    EXPECT_EQ(summary->first, days[0]);
    EXPECT_EQ(summary->last, days[5]);
    // The earliest of equal extremes.
    EXPECT_EQ(summary->lowest, days[1]);
    EXPECT_EQ(summary->highest, days[2]);
}

} // namespace
