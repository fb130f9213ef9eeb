/*
 * Checks how a day's euro reference rates become one quote slot per feed instrument. Each test
 * parses the same fixture, derives the slots and matches them by index to the feed's list of ids,
 * so the order of that list matters throughout. The expected mids are computed here from per-euro
 * constants, which must stay equal to the fixture's figures.
 */
#include "gateway/ReferenceQuotes.h"

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gateway/EcbDailyFile.h"
#include "gateway/QuoteFeed.h"
#include "tests/gateway/StandInPublisher.h"

namespace {

using gateway::RoundPrice;
using gateway::SourceSlot;

// Units per euro in the fixture, as written there.
constexpr double kUsd = 1.0632;
constexpr double kJpy = 158.47;
constexpr double kGbp = 0.84215;
constexpr double kChf = 0.93318;
constexpr double kNok = 11.6182;

TEST(ReferenceQuotes, FixtureGivesEveryPaperInstrumentInFeedOrder) {
    const gateway::ReferenceRates rates =
        gateway::EcbDailyFile::Parse(testsupport::FixtureDailyFile());
    EXPECT_EQ(rates.date, "2026-12-14");
    EXPECT_EQ(rates.perEuro.size(), 30U);
    const std::vector<SourceSlot> slots = gateway::DeriveReferenceQuotes(rates);
    const std::vector<std::string>& ids = gateway::QuoteFeed::InstrumentIds();
    ASSERT_EQ(slots.size(), ids.size());
    for (std::size_t i = 0; i < ids.size(); ++i) {
        const bool metal = ids[i] == "XAUUSD" || ids[i] == "XAGUSD";
        // A slot must be empty exactly when the id is a metal. The assertion ends the test on a
        // mismatch, so the dereferences below never meet an empty slot.
        ASSERT_EQ(!slots[i], metal) << ids[i];
        if (!metal) {
            EXPECT_EQ(slots[i]->MnInstrumentid, ids[i]);
            // A reference rate is a mid: no spread, no range over the day.
            for (double price :
                 {slots[i]->MnAsk, slots[i]->MnHigh, slots[i]->MnLow, slots[i]->MnClose}) {
                EXPECT_EQ(price, slots[i]->MnBid) << ids[i];
            }
        }
    }
}

struct Derivation {
    const char* id;
    double mid;
};

class DerivationTest : public testing::TestWithParam<Derivation> {};

TEST_P(DerivationTest, MidIsTheCrossOfTheEuroRatesRounded) {
    const std::vector<SourceSlot> slots = gateway::DeriveReferenceQuotes(
        gateway::EcbDailyFile::Parse(testsupport::FixtureDailyFile()));
    const std::vector<std::string>& ids = gateway::QuoteFeed::InstrumentIds();
    // An unknown id gives the list's size as index, and the checked at() below then throws if the
    // slots are no longer than the list.
    const auto at = std::find(ids.begin(), ids.end(), GetParam().id) - ids.begin();
    ASSERT_TRUE(slots.at(static_cast<std::size_t>(at)));
    EXPECT_EQ(slots[static_cast<std::size_t>(at)]->MnBid, RoundPrice(GetParam().mid));
}

// A pair's mid is its second currency's rate divided by its first's; CHFJPY is 158.47 / 0.93318,
// about 169.817. With the euro first, the rate stands undivided.
INSTANTIATE_TEST_SUITE_P(
    ReferenceQuotes, DerivationTest,
    testing::Values(Derivation{"EURUSD", kUsd}, Derivation{"GBPUSD", kUsd / kGbp},
                    Derivation{"USDJPY", kJpy / kUsd}, Derivation{"EURGBP", kGbp},
                    Derivation{"CHFJPY", kJpy / kChf}, Derivation{"GBPCHF", kChf / kGbp},
                    Derivation{"USDNOK", kNok / kUsd}, Derivation{"EURNOK", kNok}),
    [](const testing::TestParamInfo<Derivation>& caseInfo) {
        return std::string(caseInfo.param.id);
    });

// Literal results pin the rounding itself, which the cases above cannot do because they call
// RoundPrice on the expected side too.
TEST(ReferenceQuotes, FiguresAreRoundedAsDealersQuote) {
    const std::vector<SourceSlot> slots = gateway::DeriveReferenceQuotes(
        gateway::EcbDailyFile::Parse(testsupport::FixtureDailyFile()));
    // USDJPY = 158.47 / 1.0632 = 149.0500...; GBPUSD = 1.0632 / 0.84215 = 1.26248...
    EXPECT_EQ(slots.at(2)->MnBid, 149.05);
    EXPECT_EQ(slots.at(1)->MnBid, 1.2625);
}

} // namespace
