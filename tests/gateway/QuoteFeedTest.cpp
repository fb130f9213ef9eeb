/*
 * Checks the quote feed on its own: class 1 gives 28 quotes in a fixed order, the other classes
 * tried give none, and the seed decides the prices.
 */
#include "gateway/QuoteFeed.h"

#include <gtest/gtest.h>

namespace {

using gateway::QuoteFeed;

TEST(QuoteFeed, ClassOneHoldsTheTwentyEightInstrumentsInOrder) {
    QuoteFeed feed(1);
    const auto quotes = feed.NextSnapshot(QuoteFeed::kQuoteClass);
    ASSERT_EQ(quotes.size(), 28U);
    EXPECT_EQ(quotes.front().MnInstrumentid, "EURUSD");
    EXPECT_EQ(quotes[15].MnInstrumentid, "XAUUSD");
    EXPECT_EQ(quotes.back().MnInstrumentid, "EURSEK");
    for (const auto& quote : quotes) {
        EXPECT_GT(quote.MnBid, 0.0) << quote.MnInstrumentid;
        EXPECT_LT(quote.MnBid, quote.MnAsk) << quote.MnInstrumentid;
        EXPECT_LE(quote.MnLow, quote.MnHigh) << quote.MnInstrumentid;
    }
}

TEST(QuoteFeed, OtherClassesAreEmpty) {
    QuoteFeed feed(1);
    EXPECT_TRUE(feed.NextSnapshot(2).empty());
    EXPECT_TRUE(feed.NextSnapshot(0).empty());
}

TEST(QuoteFeed, SameSeedReplaysAndPricesMove) {
    QuoteFeed first(42);
    QuoteFeed second(42);
    QuoteFeed other(43);
    double moved = 0.0;
    for (int step = 0; step < 50; ++step) {
        // All three feeds advance together, since each call moves a feed on one step.
        const auto a = first.NextSnapshot(1);
        const auto b = second.NextSnapshot(1);
        const auto c = other.NextSnapshot(1);
        EXPECT_EQ(a.front().MnBid, b.front().MnBid);
        // Summed over 50 steps, so seeds 42 and 43 may agree on some of them without failing the
        // test.
        moved += std::abs(a[2].MnBid - c[2].MnBid);
    }
    EXPECT_GT(moved, 0.0);
}

} // namespace
