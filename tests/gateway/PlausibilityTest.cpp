#include "gateway/Plausibility.h"

#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "gateway/ReferenceRates.h"

namespace {

using gateway::CheckPlausibleMove;
using gateway::CheckPlausibleRate;
using gateway::RatesFileError;

struct MoveCase {
    const char* name;
    double previous;
    double next;
    bool plausible;
};

void PrintTo(const MoveCase& c, std::ostream* out) {
    *out << c.name;
}

class PlausibleMove : public testing::TestWithParam<MoveCase> {};

TEST_P(PlausibleMove, HoldsUpToAFactorOfThreeEitherWay) {
    const MoveCase& c = GetParam();
    if (c.plausible) {
        EXPECT_NO_THROW(CheckPlausibleMove("XAUUSD", c.previous, c.next));
        return;
    }
    try {
        CheckPlausibleMove("XAUUSD", c.previous, c.next);
        ADD_FAILURE() << c.previous << " to " << c.next << " passed";
    } catch (const RatesFileError& error) {
        EXPECT_NE(std::string(error.what()).find("XAUUSD"), std::string::npos) << error.what();
    }
}

INSTANTIATE_TEST_SUITE_P(Moves, PlausibleMove,
                         testing::Values(MoveCase{"Unchanged", 2603.89, 2603.89, true},
                                         MoveCase{"ThreeTimesUp", 1000.0, 3000.0, true},
                                         MoveCase{"ThreeTimesDown", 3000.0, 1000.0, true},
                                         MoveCase{"JustPastThreeUp", 1000.0, 3000.5, false},
                                         MoveCase{"JustPastThreeDown", 3000.5, 1000.0, false},
                                         // A troy ounce is 31.1 grams: the same price per gram.
                                         MoveCase{"PerGramInsteadOfPerOunce", 2603.89,
                                                  2603.89 / 31.1035, false},
                                         MoveCase{"PerKilogram", 30.812, 30.812 * 32.1507, false},
                                         MoveCase{"NextOutOfRange", 1e-6, 2e-7, false}),
                         [](const testing::TestParamInfo<MoveCase>& caseInfo) {
                             return std::string(caseInfo.param.name);
                         });

struct RateCase {
    const char* name;
    double rate;
    bool plausible;
};

void PrintTo(const RateCase& c, std::ostream* out) {
    *out << c.name;
}

class PlausibleRate : public testing::TestWithParam<RateCase> {};

TEST_P(PlausibleRate, LiesBetweenAMillionthAndTenMillion) {
    if (GetParam().plausible) {
        EXPECT_NO_THROW(CheckPlausibleRate("XAU", GetParam().rate));
    } else {
        EXPECT_THROW(CheckPlausibleRate("XAU", GetParam().rate), RatesFileError);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rates, PlausibleRate,
    testing::Values(RateCase{"Least", 1e-6, true}, RateCase{"Most", 1e7, true},
                    RateCase{"BelowTheLeast", 0.9e-6, false},
                    RateCase{"AboveTheMost", 1.1e7, false}, RateCase{"Zero", 0.0, false},
                    RateCase{"Negative", -2.0, false},
                    RateCase{"Infinite", std::numeric_limits<double>::infinity(), false},
                    RateCase{"NotANumber", std::numeric_limits<double>::quiet_NaN(), false}),
    [](const testing::TestParamInfo<RateCase>& caseInfo) {
        return std::string(caseInfo.param.name);
    });

} // namespace
