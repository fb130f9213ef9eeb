/*
 * Checks the line of text that names the sources of a pair's rate, and the route of quotes that
 * line rests on. Both tables of cases work on one fixed snapshot from ClassOne, in which the two
 * metals can be left empty. The first feeds a provenance header through ParseRatesProvenance into
 * DescribeRateSource and compares text and warning flag together. The second holds TracePairRate
 * against GetPairRate, so that the instruments a route names belong to the rate the lookup
 * returns.
 */
#include "rates/RateSource.h"

#include <cctype>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "rates/PairRate.h"
#include "tests/rates/TestQuotes.h"

namespace rates {
namespace {

using quotes::ParseRatesProvenance;

// The gateway's class 1 in its order, with the metals sent as nil items
// where a case says so.
quotes::ArrayOfMnQuote ClassOne(bool metals) {
    quotes::ArrayOfMnQuote quotes = rates_test::MakeQuotes(
        {{"EURUSD", 1.1},  {"GBPUSD", 1.3},  {"USDJPY", 150},  {"USDCHF", 0.9},  {"USDCAD", 1.35},
         {"AUDUSD", 0.66}, {"NZDUSD", 0.6},  {"USDHKD", 7.8},  {"USDMXN", 17},   {"USDNOK", 10.5},
         {"USDPLN", 4},    {"USDSEK", 10.4}, {"USDSGD", 1.34}, {"USDTRY", 32},   {"USDZAR", 18.5},
         {"XAUUSD", 2000}, {"XAGUSD", 25},   {"EURGBP", 0.85}, {"EURJPY", 165},  {"EURCHF", 0.97},
         {"GBPJPY", 190},  {"EURCAD", 1.48}, {"AUDJPY", 99},   {"EURAUD", 1.66}, {"CHFJPY", 166},
         {"GBPCHF", 1.14}, {"EURNOK", 11.5}, {"EURSEK", 11.4}});
    if (!metals) {
        // Positions 15 and 16 are XAUUSD and XAGUSD, after three rows of five. The slots are
        // emptied, not erased, so the snapshot keeps its 28 places; a change to the list above has
        // to move these two indexes with it.
        quotes[15] = nullptr;
        quotes[16] = nullptr;
    }
    return quotes;
}

// A semicolon separates the groups, and each gives a source, a date and the instruments taken from
// that set. Together the two groups name the 28 instruments of ClassOne once each, 26 under ECB
// and 2 under NBU.
constexpr const char* kEcbAndNbu =
    "ECB 2026-12-31 EURUSD,GBPUSD,USDJPY,USDCHF,USDCAD,AUDUSD,NZDUSD,USDHKD,USDMXN,USDNOK,"
    "USDPLN,USDSEK,USDSGD,USDTRY,USDZAR,EURGBP,EURJPY,EURCHF,GBPJPY,EURCAD,AUDJPY,EURAUD,"
    "CHFJPY,GBPCHF,EURNOK,EURSEK; NBU 2027-01-03 XAUUSD,XAGUSD";
// The out-of-date mark belongs to its own group: here it touches the metals and leaves the ECB
// rates current.
constexpr const char* kNbuOutOfDate =
    "ECB 2026-12-31 EURUSD,GBPUSD,USDJPY,USDTRY,EURGBP; NBU 2027-01-03 out-of-date XAUUSD,XAGUSD";
constexpr const char* kBothOutOfDate = "ECB 2026-12-31 out-of-date EURUSD,USDJPY; NBU "
                                       "2027-01-03 out-of-date XAUUSD,XAGUSD";
// TRY kept from an older set of the same source.
constexpr const char* kTwoEcbDates = "ECB 2026-12-31 EURUSD,USDJPY; ECB 2026-12-17 USDTRY";
// Without the metals, as the gateway says while their source has no set.
constexpr const char* kEcbOnly = "ECB 2026-12-31 EURUSD,GBPUSD,USDJPY,USDTRY,EURGBP";

struct SourceCase {
    const char* name;
    // The header's value; null for none.
    const char* provenance;
    bool metals;
    const char* pair;
    const char* text;
    // Expected when a set the pair uses is out of date or the prices are simulated; a missing
    // price alone leaves it false.
    bool warning;
};

void PrintTo(const SourceCase& c, std::ostream* os) {
    *os << c.name;
}

class RateSourceLines : public testing::TestWithParam<SourceCase> {};

TEST_P(RateSourceLines, NameTheSourcesOfTheLookupsLegs) {
    const SourceCase& c = GetParam();
    // The conditional keeps a null pointer away from the parser. A case without a header and one
    // whose header does not parse expect the same empty line.
    const std::optional<quotes::RatesProvenance> provenance =
        c.provenance ? ParseRatesProvenance(c.provenance) : std::nullopt;
    // GBPXAG with kNbuOutOfDate, for example, has no quote of its own, so it takes GBPUSD from the
    // ECB group and XAGUSD from the NBU group; the mark on the second sets the warning.
    EXPECT_EQ(DescribeRateSource(ClassOne(c.metals), provenance, c.pair),
              (RateSourceLine{c.text, c.warning}));
}

// Sources follow the order of the legs, so XAUEUR names NBU first and EURXAU names ECB first.
// JPYCAD takes USDJPY and USDCAD from two groups of one ECB set and names it once, while EURTRY
// names ECB twice because the dates differ. A missing price is reported only along with a
// provenance that parses.
INSTANTIATE_TEST_SUITE_P(
    Cases, RateSourceLines,
    testing::Values(
        SourceCase{"direct", kEcbAndNbu, true, "EURUSD", "Rates: ECB 2026-12-31", false},
        SourceCase{"inverse", kEcbAndNbu, true, "USDEUR", "Rates: ECB 2026-12-31", false},
        SourceCase{"cross of one source", kEcbAndNbu, true, "JPYCHF", "Rates: ECB 2026-12-31",
                   false},
        SourceCase{"a metal against USD", kEcbAndNbu, true, "USDXAU", "Rates: NBU 2027-01-03",
                   false},
        SourceCase{"two metals", kEcbAndNbu, true, "XAGXAU", "Rates: NBU 2027-01-03", false},
        SourceCase{"a metal first", kEcbAndNbu, true, "XAUEUR",
                   "Rates: NBU 2027-01-03, ECB 2026-12-31", false},
        SourceCase{"a metal second", kEcbAndNbu, true, "EURXAU",
                   "Rates: ECB 2026-12-31, NBU 2027-01-03", false},
        SourceCase{"one set in two groups", "ECB 2026-12-31 USDJPY; ECB 2026-12-31 USDCAD", true,
                   "JPYCAD", "Rates: ECB 2026-12-31", false},
        SourceCase{"one source, two dates", kTwoEcbDates, true, "EURTRY",
                   "Rates: ECB 2026-12-31, ECB 2026-12-17", false},
        SourceCase{"the metals out of date", kNbuOutOfDate, true, "GBPXAG",
                   "Rates: ECB 2026-12-31, NBU 2027-01-03 (out of date)", true},
        SourceCase{"out of date, but not this pair's set", kNbuOutOfDate, true, "EURGBP",
                   "Rates: ECB 2026-12-31", false},
        SourceCase{"both out of date", kBothOutOfDate, true, "XAUJPY",
                   "Rates: NBU 2027-01-03 (out of date), ECB 2026-12-31 (out of date)", true},
        SourceCase{"simulated", "simulated", true, "EURUSD", "SIMULATED PRICES, NOT REAL RATES",
                   true},
        SourceCase{"simulated, even for the identity", "simulated", true, "EUREUR",
                   "SIMULATED PRICES, NOT REAL RATES", true},
        SourceCase{"no quote for the metal", kEcbOnly, false, "XAUEUR",
                   "No price for XAU from this service", false},
        SourceCase{"no quote for the metal, second", kEcbOnly, false, "EURXAG",
                   "No price for XAG from this service", false},
        SourceCase{"no quote for either metal", kEcbOnly, false, "XAGXAU",
                   "No price for XAG and XAU from this service", false},
        SourceCase{"no quote, against USD", kEcbOnly, false, "USDXAU",
                   "No price for XAU from this service", false},
        SourceCase{"the other pairs still priced", kEcbOnly, false, "GBPTRY",
                   "Rates: ECB 2026-12-31", false},
        // Nothing to say.
        SourceCase{"a foreign service", nullptr, true, "EURUSD", "", false},
        SourceCase{"a foreign service without a metal", nullptr, false, "XAUEUR", "", false},
        SourceCase{"a header that does not parse", "junk", false, "XAUEUR", "", false},
        SourceCase{"the identity", kEcbAndNbu, true, "EUREUR", "", false},
        SourceCase{"a selector without a currency", kEcbAndNbu, true, "EUR", "", false},
        SourceCase{"instruments the service does not name", "NBU 2027-01-03 XAUUSD", true, "EURGBP",
                   "", false}),
    [](const testing::TestParamInfo<SourceCase>& param) {
        // GoogleTest wants letters, digits and underscores here, and names that are unique in the
        // suite. "one source, two dates" becomes one_source__two_dates, so cases that differ only
        // in punctuation would collide.
        std::string name = param.param.name;
        for (char& c : name) {
            // The cast is needed because isalnum is undefined for most negative values, which a
            // plain char may hold.
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        }
        return name;
    });

struct RouteCase {
    const char* pair;
    std::vector<std::string> instruments;
};

void PrintTo(const RouteCase& c, std::ostream* os) {
    *os << c.pair;
}

class PairRateRoutes : public testing::TestWithParam<RouteCase> {};

TEST_P(PairRateRoutes, TakeTheInstrumentsOfTheLegsInOrder) {
    const quotes::ArrayOfMnQuote quotes = ClassOne(true);
    const PairRateRoute route = TracePairRate(quotes, GetParam().pair);
    // Stops the test when there is no rate, because the next line dereferences the optional.
    ASSERT_TRUE(route.rate);
    // Compared without a tolerance, so a change to the order of the arithmetic in only one of the
    // two functions can fail here.
    EXPECT_EQ(*route.rate, GetPairRate(quotes, GetParam().pair));
    EXPECT_EQ(route.instruments, GetParam().instruments);
}

// EUREUR has a rate but no instruments, and JPYUSD lists its quote under the quoted name, USDJPY,
// though the pair runs the other way.
INSTANTIATE_TEST_SUITE_P(Pairs, PairRateRoutes,
                         testing::Values(RouteCase{"EUREUR", {}}, RouteCase{"EURUSD", {"EURUSD"}},
                                         RouteCase{"JPYUSD", {"USDJPY"}},
                                         // Quoted directly, not across USD.
                                         RouteCase{"EURJPY", {"EURJPY"}},
                                         RouteCase{"XAUCHF", {"XAUUSD", "USDCHF"}},
                                         RouteCase{"CHFXAU", {"USDCHF", "XAUUSD"}}));

TEST(PairRateRoutes, HaveNoRateWhereTheLookupFindsNoWay) {
    const PairRateRoute route = TracePairRate(ClassOne(false), "XAUEUR");
    EXPECT_FALSE(route.rate);
    // With XAUUSD empty there is no leg for XAU. The trace says so with an empty optional, the
    // plain lookup with 0.0.
    EXPECT_EQ(GetPairRate(ClassOne(false), "XAUEUR"), 0.0);
}

} // namespace
} // namespace rates
