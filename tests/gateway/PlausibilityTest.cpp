/*
 * Checks the two guards on rates: one on a single figure, one on its change from the previous
 * figure. Both pass silently or throw a RatesFileError, and Refusal turns either result into text,
 * so each table row can state the exact message it expects. A single rate must lie from 1e-06 to
 * 1e+07, and a move may be at most a factor of 3 either way. The move check also applies the range
 * to the new rate, and that message takes precedence.
 */
#include "gateway/Plausibility.h"

#include <limits>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "gateway/ReferenceRates.h"

namespace {

using gateway::CheckPlausibleMove;
using gateway::CheckPlausibleRate;
using gateway::RatesFileError;

// Comparisons with NaN are false, so a check that merely asked whether a rate is too low or too
// high would let it pass.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// What a check says, or "" when it lets the figures pass.
template <typename Check>
std::string Refusal(Check check) {
    // Only RatesFileError counts as a refusal; another exception leaves this function and fails
    // the test.
    try {
        check();
    } catch (const RatesFileError& error) {
        return error.what();
    }
    return {};
}

struct RateCase {
    const char* name;
    double rate;
    // The whole message, compared exactly; an empty string means the rate must pass.
    const char* refusal;
};

class PlausibleRateTest : public testing::TestWithParam<RateCase> {};

TEST_P(PlausibleRateTest, TakesOnlyRatesWithinTheRange) {
    EXPECT_EQ(Refusal([] { CheckPlausibleRate("XAU", GetParam().rate); }), GetParam().refusal);
}

// Both ends of the range are themselves allowed. Messages show six significant digits, which is
// why 1.00001e7 can be told from the limit it exceeds.
INSTANTIATE_TEST_SUITE_P(
    Rates, PlausibleRateTest,
    testing::Values(
        RateCase{"Lowest", 1e-6, ""}, RateCase{"Highest", 1e7, ""}, RateCase{"Usual", 1.0632, ""},
        RateCase{"BelowTheLowest", 9.9e-7, "the rate of XAU (9.9e-07) is outside 1e-06 to 1e+07"},
        RateCase{"AboveTheHighest", 1.00001e7,
                 "the rate of XAU (1.00001e+07) is outside 1e-06 to 1e+07"},
        RateCase{"RoundsToZero", 1e-21, "the rate of XAU (1e-21) is outside 1e-06 to 1e+07"},
        RateCase{"Zero", 0.0, "the rate of XAU (0) is outside 1e-06 to 1e+07"},
        RateCase{"JustBelowTheLowest", 0.9e-6, "the rate of XAU (9e-07) is outside 1e-06 to 1e+07"},
        RateCase{"JustAboveTheHighest", 1.1e7,
                 "the rate of XAU (1.1e+07) is outside 1e-06 to 1e+07"},
        RateCase{"Negative", -1.0, "the rate of XAU (-1) is outside 1e-06 to 1e+07"},
        RateCase{"NegativeTwo", -2.0, "the rate of XAU (-2) is outside 1e-06 to 1e+07"},
        RateCase{"NotANumber", kNaN, "the rate of XAU (nan) is outside 1e-06 to 1e+07"},
        RateCase{"Infinite", kInfinity, "the rate of XAU (inf) is outside 1e-06 to 1e+07"}),
    [](const testing::TestParamInfo<RateCase>& caseInfo) { return caseInfo.param.name; });

struct MoveCase {
    const char* name;
    const char* code;
    double previous;
    double next;
    // Empty when the move must pass, as in the table of single rates.
    const char* refusal;
};

class PlausibleMoveTest : public testing::TestWithParam<MoveCase> {};

TEST_P(PlausibleMoveTest, TakesMovesUpToAFactorOfThree) {
    const MoveCase& c = GetParam();
    EXPECT_EQ(Refusal([&c] { CheckPlausibleMove(c.code, c.previous, c.next); }), c.refusal);
}

// From 2 to 6 is exactly threefold and passes; 6.01 is 3.005 times and fails. Downwards, 6 to 2
// passes and 6 to 1.99 fails. From 1e-6 to 1e-7 breaks both rules, and the range is what gets
// reported.
INSTANTIATE_TEST_SUITE_P(
    Moves, PlausibleMoveTest,
    testing::Values(
        MoveCase{"Unchanged", "GBP", 0.84215, 0.84215, ""},
        MoveCase{"Tripled", "GBP", 2.0, 6.0, ""}, MoveCase{"ToAThird", "GBP", 6.0, 2.0, ""},
        MoveCase{"MoreThanTripled", "GBP", 2.0, 6.01,
                 "the rate of GBP moved from 2 to 6.01, more than a factor of 3"},
        MoveCase{"BelowAThird", "GBP", 6.0, 1.99,
                 "the rate of GBP moved from 6 to 1.99, more than a factor of 3"},
        // A metal's price per gram after a day per troy ounce.
        MoveCase{"OuncesToGrams", "GBP", 2650.0, 85.2,
                 "the rate of GBP moved from 2650 to 85.2, more than a factor of 3"},
        MoveCase{"ToAnImplausibleRate", "GBP", 1e-6, 1e-7,
                 "the rate of GBP (1e-07) is outside 1e-06 to 1e+07"},
        MoveCase{"ToNotANumber", "GBP", 1.0, kNaN,
                 "the rate of GBP (nan) is outside 1e-06 to 1e+07"},
        MoveCase{"MetalUnchanged", "XAUUSD", 2603.89, 2603.89, ""},
        MoveCase{"ThreeTimesUp", "XAUUSD", 1000.0, 3000.0, ""},
        MoveCase{"ThreeTimesDown", "XAUUSD", 3000.0, 1000.0, ""},
        MoveCase{"JustPastThreeUp", "XAUUSD", 1000.0, 3000.5,
                 "the rate of XAUUSD moved from 1000 to 3000.5, more than a factor of 3"},
        MoveCase{"JustPastThreeDown", "XAUUSD", 3000.5, 1000.0,
                 "the rate of XAUUSD moved from 3000.5 to 1000, more than a factor of 3"},
        // A troy ounce is 31.1 grams: the same price per gram.
        MoveCase{"PerGramInsteadOfPerOunce", "XAUUSD", 2603.89, 2603.89 / 31.1035,
                 "the rate of XAUUSD moved from 2603.89 to 83.7169, more than a factor of 3"},
        MoveCase{"PerKilogram", "XAGUSD", 30.812, 30.812 * 32.1507,
                 "the rate of XAGUSD moved from 30.812 to 990.627, more than a factor of 3"},
        MoveCase{"NextOutOfRange", "XAUUSD", 1e-6, 2e-7,
                 "the rate of XAUUSD (2e-07) is outside 1e-06 to 1e+07"}),
    [](const testing::TestParamInfo<MoveCase>& caseInfo) { return caseInfo.param.name; });

} // namespace
