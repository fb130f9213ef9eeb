/*
 * Checks GetPairRate in two ways: against a second, simpler implementation of the same routes, and
 * against tables of fixed results. ReferenceRates reads a snapshot into a map and recomputes each
 * pair, and the all-pairs suite compares both results for 18 times 18 codes per snapshot. The
 * other suites pass small snapshots and compare with literal texts, doubles or error kinds, so a
 * mistake shared by both implementations would still show. Rounding is part of the expected
 * result: a direct bid comes back untouched, while an inverse or a cross product has four
 * decimals.
 */
#include "rates/PairRate.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <tuple>

#include <gtest/gtest.h>

#include "numbers/NumberErrors.h"
#include "numbers/NumberText.h"
#include "rates/CurrencyCodes.h"
#include "tests/numbers/ParamNames.h"
#include "tests/numbers/SeparatorText.h"
#include "tests/rates/TestQuotes.h"

namespace {

using numbers::ArithmeticError;
using numbers::Extended;
using quotes::ArrayOfMnQuote;
using rates::GetPairRate;
using rates_test::MakeQuote;
using rates_test::MakeQuotes;

// Not comparable with ==, so a table row that expects this value needs the isnan branch in
// GivesTheRate.
constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// The instruments of the local quote feed, with realistic bids.
ArrayOfMnQuote FeedInstruments() {
    // Each code that occurs here has one quote against USD, in one order or the other, so no cross
    // between two of them lacks a leg. The pairs without USD at the end are there to win over such
    // a cross: EURJPY must give its own 162.11, not 1.0842 * 149.52 = 162.1096.
    return MakeQuotes(
        {{"EURUSD", 1.0842},  {"GBPUSD", 1.2671},  {"USDJPY", 149.52},  {"USDCHF", 0.8815},
         {"USDCAD", 1.3598},  {"AUDUSD", 0.6572},  {"NZDUSD", 0.6091},  {"USDHKD", 7.8123},
         {"USDMXN", 17.0845}, {"USDNOK", 10.5432}, {"USDPLN", 3.9876},  {"USDSEK", 10.3921},
         {"USDSGD", 1.3412},  {"USDTRY", 32.1543}, {"USDZAR", 18.7654}, {"XAUUSD", 2034.56},
         {"XAGUSD", 22.87},   {"EURGBP", 0.8556},  {"EURJPY", 162.11},  {"EURCHF", 0.9557},
         {"GBPJPY", 189.45},  {"EURCAD", 1.4743},  {"AUDJPY", 98.27},   {"EURAUD", 1.6497},
         {"CHFJPY", 169.62},  {"GBPCHF", 1.1169},  {"EURNOK", 11.4312}, {"EURSEK", 11.2673}});
}

// The routes written out for two three-letter codes, on a map of the first
// bid of each id: the legs of a cross can only be identity, direct or
// inverse, since a leg's own cross would ask for the leg again.
class ReferenceRates {
public:
    // Copies ids and bids out of the snapshot, so the quotes need not outlive the constructor
    // call.
    explicit ReferenceRates(const ArrayOfMnQuote& quotes) {
        for (const quotes::QuoteSlot& slot : quotes) {
            // Empty slots are legal in a snapshot and must be passed over before the id is read.
            if (slot) {
                // try_emplace leaves an existing entry alone, so the first of two quotes with the
                // same id wins. Assigning through operator[] would keep the last one and break the
                // rule that FirstOfTwoSameIds pins down.
                m_bids.try_emplace(slot->MnInstrumentid, slot->MnBid);
            }
        }
    }

    // Tries identity, direct and inverse for the pair itself, and only then a cross through USD.
    // The result is 0.0 when either leg is missing, the same value that a quoted bid of zero
    // gives. With USD on one side the cross adds nothing: one leg is the identity and the other is
    // the lookup that has just failed.
    double Rate(const std::string& from, const std::string& to) const {
        if (const auto simple = SimpleRate(from, to)) {
            return *simple;
        }
        // SimpleRate joins its arguments with + to form map keys, so the constant is turned into a
        // std::string first.
        const std::string usd(rates::kCrossCurrency);
        const auto toUsd = SimpleRate(from, usd);
        const auto fromUsd = SimpleRate(usd, to);
        if (!toUsd || !fromUsd) {
            return 0.0;
        }
        // Multiplies in the wider type and rounds once at the end, but an inverse leg arrives
        // already rounded. XAG to XAU on the feed is 22.87 * 0.0005 = 0.011435, so 0.0114, where
        // the unrounded quotient 22.87 / 2034.56 would give 0.0112.
        return RoundedToFourDecimals(static_cast<Extended>(*toUsd) *
                                     static_cast<Extended>(*fromUsd));
    }

private:
    // Rounded by the C library's decimal formatting, which rounds the exact
    // binary value half to even: a way apart from the code under test, which
    // may land one binary step away from the same decimal.
    static double RoundedToFourDecimals(Extended x) {
        std::array<char, 64> text{};
        // The L in the format requires a long double argument, so the format and the Extended type
        // have to change together.
        std::snprintf(text.data(), text.size(), "%.4Lf", x);
        // Reading the text back gives the double nearest to the four-decimal value, which is what
        // the comparison in the all-pairs check needs.
        return std::strtod(text.data(), nullptr);
    }

    // Gives a rate that needs no third currency, or nullopt when neither order of the pair is
    // quoted. The optional keeps "no quote" apart from a quoted zero, which Rate must treat as a
    // usable leg.
    std::optional<double> SimpleRate(const std::string& from, const std::string& to) const {
        if (from == to) {
            return 1.0;
        }
        // Comes before the inverse because a pair may be quoted in both orders. In the MixedLegs
        // snapshot XAUUSD is 2034.56 and USDXAU is 0.0005, and each direction has to use its own
        // bid. The bid is returned with all its digits.
        if (const auto direct = m_bids.find(from + to); direct != m_bids.end()) {
            return direct->second;
        }
        if (const auto inverse = m_bids.find(to + from); inverse != m_bids.end()) {
            // The long double literal makes the division run in extended precision, so that the
            // only deliberate loss is the rounding to four decimals: 1 / 1.0842 = 0.92234...
            // becomes 0.9223.
            return RoundedToFourDecimals(1.0L / inverse->second);
        }
        return std::nullopt;
    }

    // Keyed by the whole id, so a lookup is an exact, case-sensitive match.
    std::map<std::string, double> m_bids;
};

// Every pair of the 18 codes over one snapshot: each lookup ends and gives
// what the routes define.
void ExpectAllPairsFollowTheRoutes(const ArrayOfMnQuote& quotes) {
    const ReferenceRates reference(quotes);
    for (const std::string_view from : rates::kCurrencyCodes) {
        for (const std::string_view to : rates::kCurrencyCodes) {
            const std::string f(from);
            const std::string t(to);
            // EXPECT_DOUBLE_EQ accepts a distance of up to four representable doubles, which
            // absorbs the two different ways of rounding. An exact comparison could fail on equal
            // decimals. The pair is streamed because the loop would otherwise not tell which one
            // differed.
            EXPECT_DOUBLE_EQ(GetPairRate(quotes, f + t), reference.Rate(f, t)) << f << t;
        }
    }
}

// The worked example: EURUSD 1.2, USDJPY 110.5, XAUUSD 650, EURGBP 0.7.

struct WorkedCase {
    std::string name;
    // Also the text printed for a failing case, through PrintTo.
    std::string pairCode;
    std::string text; // with "." as the separator
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the same
// namespace as the struct. Without it a failure would print the raw bytes of the case.
void PrintTo(const WorkedCase& c, std::ostream* os) {
    *os << c.pairCode;
}

// The parameter is a pair of table row and decimal separator, so the nine rows below run as 18
// tests.
class PairRateWorkedExampleTest : public testing::TestWithParam<std::tuple<WorkedCase, char>> {};

TEST_P(PairRateWorkedExampleTest, GivesTheRateText) {
    const auto& [c, separator] = GetParam();
    const ArrayOfMnQuote quotes =
        MakeQuotes({{"EURUSD", 1.2}, {"USDJPY", 110.5}, {"XAUUSD", 650}, {"EURGBP", 0.7}});
    // Only the expected text is adapted to the separator. The rate itself is a number and does not
    // depend on it.
    EXPECT_EQ(numbers::NumberToText(GetPairRate(quotes, c.pairCode), separator),
              numbers_test::UnderSeparator(c.text, separator));
}

// The crosses show that legs are rounded before they are multiplied. JPYEUR is 0.0090 * 0.8333 =
// 0.0074997, so 0.0075. XAUEUR is 650 * 0.8333 = 541.645, where an unrounded leg would give
// 541.6667. EURXAU is 1.2 * 0.0015 = 0.0018. GBPEUR needs no cross, since EURGBP gives 1 / 0.7 =
// 1.4286.
INSTANTIATE_TEST_SUITE_P(
    Table, PairRateWorkedExampleTest,
    testing::Combine(testing::Values(WorkedCase{"Identity", "EUREUR", "1"},
                                     WorkedCase{"Direct", "EURUSD", "1.2"},
                                     WorkedCase{"Inverse", "USDEUR", "0.8333"},
                                     WorkedCase{"InverseNonUsdPair", "GBPEUR", "1.4286"},
                                     WorkedCase{"CrossOfDirects", "EURJPY", "132.6"},
                                     WorkedCase{"CrossOfInverses", "JPYEUR", "0.0075"},
                                     WorkedCase{"CrossDirectInverse", "XAUEUR", "541.645"},
                                     WorkedCase{"CrossLargeProduct", "XAUJPY", "71825"},
                                     WorkedCase{"RoundedInverseLeg", "EURXAU", "0.0018"}),
                     testing::Values('.', ',')),
    numbers_test::CaseAndSeparatorName<WorkedCase>);

// All 324 pairs over various snapshots.

struct SnapshotCase {
    std::string name;
    ArrayOfMnQuote quotes;
};

void PrintTo(const SnapshotCase& c, std::ostream* os) {
    *os << c.name;
}

ArrayOfMnQuote WithEmptySlots(const ArrayOfMnQuote& quotes) {
    // Puts an empty slot first, and the loop adds one after each quote, so n slots become 2n + 1:
    // the 28 feed quotes give 57. A lookup must therefore skip gaps before, between and after the
    // quotes.
    ArrayOfMnQuote spaced{nullptr};
    for (const quotes::QuoteSlot& slot : quotes) {
        spaced.push_back(slot);
        spaced.push_back(nullptr);
    }
    return spaced;
}

class PairRateAllPairsTest : public testing::TestWithParam<SnapshotCase> {};

TEST_P(PairRateAllPairsTest, EveryPairEndsWithTheRoutesRate) {
    ExpectAllPairsFollowTheRoutes(GetParam().quotes);
}

// The snapshots differ in which routes exist. Without quotes only identities have a rate and the
// other pairs must give 0. OnlyCrosses has no USD quote at all, so no cross can be formed,
// although the pairs it quotes still work in both orders. MixedLegs gives some currencies a way to
// USD and leaves EUR and CHF without one.
INSTANTIATE_TEST_SUITE_P(
    Snapshots, PairRateAllPairsTest,
    testing::Values(SnapshotCase{"FeedInstruments", FeedInstruments()}, SnapshotCase{"Empty", {}},
                    SnapshotCase{"OnlyEmptySlots", {nullptr, nullptr, nullptr}},
                    SnapshotCase{"FeedWithEmptySlots", WithEmptySlots(FeedInstruments())},
                    // GBP is quoted only against EUR, so every GBP cross has no way to USD.
                    SnapshotCase{"GbpOnlyInEurGbp",
                                 MakeQuotes({{"EURUSD", 1.2}, {"USDJPY", 110.5}, {"EURGBP", 0.7}})},
                    SnapshotCase{"OnlyCrosses", MakeQuotes({{"EURGBP", 0.8556},
                                                            {"EURJPY", 162.11},
                                                            {"EURCHF", 0.9557},
                                                            {"GBPJPY", 189.45},
                                                            {"EURCAD", 1.4743},
                                                            {"AUDJPY", 98.27},
                                                            {"EURAUD", 1.6497},
                                                            {"CHFJPY", 169.62},
                                                            {"GBPCHF", 1.1169},
                                                            {"EURNOK", 11.4312},
                                                            {"EURSEK", 11.2673}})},
                    SnapshotCase{"MixedLegs", MakeQuotes({{"USDJPY", 149.52},
                                                          {"GBPUSD", 1.2671},
                                                          {"CHFJPY", 169.62},
                                                          {"XAUUSD", 2034.56},
                                                          {"USDXAU", 0.0005},
                                                          {"EURGBP", 0.8556}})}),
    numbers_test::CaseName<SnapshotCase>);

TEST(PairRateRoutesTest, FeedNeedsEveryRoute) {
    // Guards the table above: the feed exercises all four routes.
    const ArrayOfMnQuote quotes = FeedInstruments();
    // Identity and direct rates are compared exactly because neither is rounded. The two routes
    // below round, so they are compared as text, which hides a last-bit difference.
    EXPECT_EQ(GetPairRate(quotes, "JPYJPY"), 1.0);
    EXPECT_EQ(GetPairRate(quotes, "EURJPY"), 162.11);
    EXPECT_EQ(numbers::NumberToText(GetPairRate(quotes, "JPYEUR"), '.'), "0.0062");
    EXPECT_EQ(numbers::NumberToText(GetPairRate(quotes, "XAUZAR"), '.'), "38179.3322");
}

// Rates of the feed's instruments worked out by hand (decimal arithmetic,
// each inverse and each product rounded half to even at four decimals): the
// exact texts, where the all-pairs table above allows for a binary step.
struct FeedRateCase {
    // Used as the test name as well, so it must be unique in the table and hold only letters,
    // digits or underscores.
    std::string pairCode;
    std::string text;
};

void PrintTo(const FeedRateCase& c, std::ostream* os) {
    *os << c.pairCode;
}

class PairRateFeedTest : public testing::TestWithParam<FeedRateCase> {};

TEST_P(PairRateFeedTest, GivesTheRateWorkedOutByHand) {
    EXPECT_EQ(numbers::NumberToText(GetPairRate(FeedInstruments(), GetParam().pairCode), '.'),
              GetParam().text);
}

// Several rows would change if an inverse leg were left unrounded. SEKJPY is 0.0962 * 149.52 =
// 14.3838 instead of 14.3879, and MXNPLN is 0.0585 * 3.9876 = 0.2333 instead of 0.2334. ZARXAU has
// a route and still gives 0, because its product is below half of the last decimal kept.
INSTANTIATE_TEST_SUITE_P(Feed, PairRateFeedTest,
                         testing::Values(
                             // 1 / 1.0842 = 0.92234...; 1 / 149.52 = 0.00668...
                             FeedRateCase{"USDEUR", "0.9223"}, FeedRateCase{"JPYUSD", "0.0067"},
                             // 0.6572 * 0.8815 = 0.57932...
                             FeedRateCase{"AUDCHF", "0.5793"},
                             // (1 / 0.8815 = 1.1344) * (1 / 0.6572 = 1.5216) = 1.72610...
                             FeedRateCase{"CHFAUD", "1.7261"}, FeedRateCase{"XAUZAR", "38179.3322"},
                             // (1 / 18.7654 = 0.0533) * (1 / 2034.56 = 0.0005) = 0.0000266...
                             FeedRateCase{"ZARXAU", "0"}, FeedRateCase{"NZDSEK", "6.3298"},
                             FeedRateCase{"TRYJPY", "4.6501"}, FeedRateCase{"HKDSGD", "0.1717"},
                             FeedRateCase{"XAGXAU", "0.0114"}, FeedRateCase{"MXNPLN", "0.2333"},
                             FeedRateCase{"CADNOK", "7.7535"}, FeedRateCase{"SEKJPY", "14.3838"},
                             FeedRateCase{"JPYSEK", "0.0696"}),
                         [](const testing::TestParamInfo<FeedRateCase>& instance) {
                             return instance.param.pairCode;
                         });

// Single lookups of the edge cases.

struct LookupCase {
    std::string name;
    ArrayOfMnQuote quotes;
    std::string pairCode;
    double expected; // NaN where the rate is NaN
};

void PrintTo(const LookupCase& c, std::ostream* os) {
    *os << c.name;
}

class PairRateLookupTest : public testing::TestWithParam<LookupCase> {};

TEST_P(PairRateLookupTest, GivesTheRate) {
    const LookupCase& c = GetParam();
    const double rate = GetPairRate(c.quotes, c.pairCode);
    // NaN differs from itself, so EXPECT_EQ would fail even on the right answer.
    if (std::isnan(c.expected)) {
        EXPECT_TRUE(std::isnan(rate)) << rate;
    } else {
        // Exact on purpose: DirectKeepsAllDigits and BothOrdersUnrounded would not notice a slight
        // rounding under a tolerant comparison.
        EXPECT_EQ(rate, c.expected);
    }
}

// A code is split after three letters, and the cross uses at most three more. EURUS has the legs
// EURUSD = 1.2 and, from USUSD, 1 / 2.0 = 0.5, so 0.6. EURUSDX matches no id as a whole, but its
// cross is 1.0842 * 1. An empty code has two equal halves and so is an identity. For duplicates
// the inverse also takes the first bid: 1 / 110 = 0.0091, not 1 / 100 = 0.01.
INSTANTIATE_TEST_SUITE_P(
    EdgeCases, PairRateLookupTest,
    testing::Values(
        LookupCase{"IdentityOnEmptySnapshot", {}, "USDUSD", 1.0},
        LookupCase{"MetalIdentityOnEmptySnapshot", {}, "XAGXAG", 1.0},
        LookupCase{"IdentityIgnoresQuotes", MakeQuotes({{"EUREUR", 3.0}}), "EUREUR", 1.0},
        LookupCase{"LowerCaseIdMatchesNothing", MakeQuotes({{"eurusd", 1.2}}), "EURUSD", 0.0},
        LookupCase{"IdWithSpaceMatchesNothing", MakeQuotes({{"EURUSD ", 1.2}}), "EURUSD", 0.0},
        LookupCase{"LongerIdMatchesNothing", MakeQuotes({{"EURUSDX", 1.2}}), "EURUSD", 0.0},
        LookupCase{"FirstOfTwoSameIds", MakeQuotes({{"EURUSD", 1.2}, {"EURUSD", 1.3}}), "EURUSD",
                   1.2},
        LookupCase{"FirstOfTwoSameIdsInverse", MakeQuotes({{"USDJPY", 110.0}, {"USDJPY", 100.0}}),
                   "JPYUSD", 0.0091},
        LookupCase{"DirectBeforeInverse", MakeQuotes({{"USDEUR", 0.81}, {"EURUSD", 1.2}}), "EURUSD",
                   1.2},
        LookupCase{"BothOrdersUnrounded", MakeQuotes({{"EURUSD", 1.2}, {"USDEUR", 0.812345}}),
                   "USDEUR", 0.812345},
        LookupCase{"DirectKeepsAllDigits", MakeQuotes({{"EURUSD", 1.234567}}), "EURUSD", 1.234567},
        LookupCase{"EmptySlotBeforeMatch", {nullptr, MakeQuote("EURUSD", 1.2)}, "EURUSD", 1.2},
        LookupCase{"ZeroDirectBid", MakeQuotes({{"EURUSD", 0.0}}), "EURUSD", 0.0},
        LookupCase{"ZeroLeg", MakeQuotes({{"EURUSD", 0.0}, {"USDJPY", 110.5}}), "EURJPY", 0.0},
        LookupCase{"NanDirectBid", MakeQuotes({{"EURUSD", kNan}}), "EURUSD", kNan},
        LookupCase{"InfiniteDirectBid", MakeQuotes({{"EURUSD", kInf}}), "EURUSD", kInf},
        LookupCase{"InfiniteInverseBid", MakeQuotes({{"EURUSD", kInf}}), "USDEUR", 0.0},
        LookupCase{"NoWayToUsd", MakeQuotes({{"EURGBP", 0.7}, {"USDJPY", 110.5}}), "GBPJPY", 0.0},
        LookupCase{"NoWayToUsdReversed", MakeQuotes({{"EURGBP", 0.7}, {"USDJPY", 110.5}}), "JPYGBP",
                   0.0},
        // Codes that are not two currencies follow the same routes.
        LookupCase{"EmptyCodeIsIdentity", {}, "", 1.0},
        LookupCase{"ThreeLetterCode", FeedInstruments(), "EUR", 0.0},
        LookupCase{"CrossCurrencyAlone", FeedInstruments(), "USD", 0.0},
        LookupCase{"OneLetter", FeedInstruments(), "E", 0.0},
        LookupCase{"FiveLetters", FeedInstruments(), "EURUS", 0.0},
        LookupCase{"ThreeLetterId", MakeQuotes({{"EUR", 2.0}}), "EUR", 2.0},
        LookupCase{"FiveLettersWithShortLeg", MakeQuotes({{"EURUSD", 1.2}, {"USUSD", 2.0}}),
                   "EURUS", 0.6},
        LookupCase{"SeventhLetterIgnoredByCross", FeedInstruments(), "EURUSDX", 1.0842},
        LookupCase{"LowerCaseCode", FeedInstruments(), "eurusd", 0.0}),
    numbers_test::CaseName<LookupCase>);

// Failures of the arithmetic.

struct LookupErrorCase {
    std::string name;
    ArrayOfMnQuote quotes;
    std::string pairCode;
    // Compared instead of the exception type alone, since one type covers division by zero,
    // invalid operation and overflow.
    ArithmeticError::Kind kind;
};

void PrintTo(const LookupErrorCase& c, std::ostream* os) {
    *os << c.name;
}

class PairRateErrorTest : public testing::TestWithParam<LookupErrorCase> {};

TEST_P(PairRateErrorTest, Raises) {
    const LookupErrorCase& c = GetParam();
    try {
        GetPairRate(c.quotes, c.pairCode);
        // Reached only when the lookup returns normally. An exception of another type is not
        // caught below, and GoogleTest reports it as a failure of the test.
        FAIL() << "no error";
    } catch (const ArithmeticError& error) {
        EXPECT_EQ(error.kind(), c.kind) << error.what();
    }
}

// Whether a bad bid raises depends on the route. A NaN or infinite bid is returned as it is when
// quoted directly, but fails once a cross has to round the product. An infinite bid under an
// inverse is no error, as the quotient is 0. For the denormal bid the quotient is about 1e320,
// above the largest double of about 1.8e308.
INSTANTIATE_TEST_SUITE_P(
    Table, PairRateErrorTest,
    testing::Values(
        LookupErrorCase{"ZeroInverseBid", MakeQuotes({{"EURUSD", 0.0}}), "USDEUR",
                        ArithmeticError::Kind::DivisionByZero},
        LookupErrorCase{"ZeroInverseLeg", MakeQuotes({{"JPYUSD", 0.0}, {"EURUSD", 1.2}}), "EURJPY",
                        ArithmeticError::Kind::DivisionByZero},
        LookupErrorCase{"NanInverseBid", MakeQuotes({{"EURUSD", kNan}}), "USDEUR",
                        ArithmeticError::Kind::InvalidOperation},
        // The first leg fails before the second is found to have no route.
        LookupErrorCase{"FirstLegFailsBeforeAnUnpricedSecond", MakeQuotes({{"USDEUR", 0.0}}),
                        "EURGBP", ArithmeticError::Kind::DivisionByZero},
        LookupErrorCase{"NanFirstLegBeforeAnUnpricedSecond", MakeQuotes({{"USDEUR", kNan}}),
                        "EURGBP", ArithmeticError::Kind::InvalidOperation},
        LookupErrorCase{"NanCrossLeg", MakeQuotes({{"EURUSD", kNan}, {"USDJPY", 110.5}}), "EURJPY",
                        ArithmeticError::Kind::InvalidOperation},
        LookupErrorCase{"InfiniteCrossLeg", MakeQuotes({{"EURUSD", kInf}, {"USDJPY", 110.5}}),
                        "EURJPY", ArithmeticError::Kind::InvalidOperation},
        LookupErrorCase{"InfiniteTimesZeroLeg", MakeQuotes({{"EURUSD", kInf}, {"USDJPY", 0.0}}),
                        "EURJPY", ArithmeticError::Kind::InvalidOperation},
        // The quotient of a tiny bid does not fit a double.
        LookupErrorCase{"DenormalInverseBid", MakeQuotes({{"EURUSD", 1e-320}}), "USDEUR",
                        ArithmeticError::Kind::Overflow}),
    numbers_test::CaseName<LookupErrorCase>);

// The table checks only the kind, so the wording is pinned here for one of them.
TEST(PairRateErrorMessageTest, ZeroInverseBidIsDivisionByZero) {
    try {
        GetPairRate(MakeQuotes({{"EURUSD", 0.0}}), "USDEUR");
        FAIL() << "no error";
    } catch (const ArithmeticError& error) {
        EXPECT_STREQ(error.what(), "Floating point division by zero");
    }
}

} // namespace
