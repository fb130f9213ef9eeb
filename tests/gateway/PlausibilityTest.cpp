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

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// What a check says, or "" when it lets the figures pass.
template <typename Check>
std::string Refusal(Check check) {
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
    const char* refusal;
};

class PlausibleRateTest : public testing::TestWithParam<RateCase> {};

TEST_P(PlausibleRateTest, TakesOnlyRatesWithinTheRange) {
    EXPECT_EQ(Refusal([] { CheckPlausibleRate("XAU", GetParam().rate); }), GetParam().refusal);
}

INSTANTIATE_TEST_SUITE_P(
    Rates, PlausibleRateTest,
    testing::Values(
        RateCase{"Lowest", 1e-6, ""}, RateCase{"Highest", 1e7, ""}, RateCase{"Usual", 1.0632, ""},
        RateCase{"BelowTheLowest", 9.9e-7, "the rate of XAU (9.9e-07) is outside 1e-06 to 1e+07"},
        RateCase{"AboveTheHighest", 1.00001e7,
                 "the rate of XAU (1.00001e+07) is outside 1e-06 to 1e+07"},
        RateCase{"RoundsToZero", 1e-21, "the rate of XAU (1e-21) is outside 1e-06 to 1e+07"},
        RateCase{"Zero", 0.0, "the rate of XAU (0) is outside 1e-06 to 1e+07"},
        RateCase{"Negative", -1.0, "the rate of XAU (-1) is outside 1e-06 to 1e+07"},
        RateCase{"NotANumber", kNaN, "the rate of XAU (nan) is outside 1e-06 to 1e+07"},
        RateCase{"Infinite", kInfinity, "the rate of XAU (inf) is outside 1e-06 to 1e+07"}),
    [](const testing::TestParamInfo<RateCase>& caseInfo) { return caseInfo.param.name; });

struct MoveCase {
    const char* name;
    double previous;
    double next;
    const char* refusal;
};

class PlausibleMoveTest : public testing::TestWithParam<MoveCase> {};

TEST_P(PlausibleMoveTest, TakesMovesUpToAFactorOfThree) {
    const MoveCase& c = GetParam();
    EXPECT_EQ(Refusal([&c] { CheckPlausibleMove("GBP", c.previous, c.next); }), c.refusal);
}

INSTANTIATE_TEST_SUITE_P(
    Moves, PlausibleMoveTest,
    testing::Values(MoveCase{"Unchanged", 0.84215, 0.84215, ""}, MoveCase{"Tripled", 2.0, 6.0, ""},
                    MoveCase{"ToAThird", 6.0, 2.0, ""},
                    MoveCase{"MoreThanTripled", 2.0, 6.01,
                             "the rate of GBP moved from 2 to 6.01, more than a factor of 3"},
                    MoveCase{"BelowAThird", 6.0, 1.99,
                             "the rate of GBP moved from 6 to 1.99, more than a factor of 3"},
                    // A metal's price per gram after a day per troy ounce.
                    MoveCase{"OuncesToGrams", 2650.0, 85.2,
                             "the rate of GBP moved from 2650 to 85.2, more than a factor of 3"},
                    MoveCase{"ToAnImplausibleRate", 1e-6, 1e-7,
                             "the rate of GBP (1e-07) is outside 1e-06 to 1e+07"},
                    MoveCase{"ToNotANumber", 1.0, kNaN,
                             "the rate of GBP (nan) is outside 1e-06 to 1e+07"}),
    [](const testing::TestParamInfo<MoveCase>& caseInfo) { return caseInfo.param.name; });

} // namespace
