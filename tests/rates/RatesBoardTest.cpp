/*
 * Checks the texts that the rates board shows: the sentence for one rate and the pair, bid, ask
 * and change cells of a row. A row is built from two snapshots and a position, and its change is
 * the previous bid minus the current one, rounded. Expected texts are written with "." and
 * converted by UnderSeparator, so one table covers both decimal separators. Bids and asks keep all
 * their digits, while the rounding of the change can raise an error for values that the quote
 * cells still display.
 */
#include "rates/RatesBoard.h"

#include <limits>
#include <ostream>
#include <string>
#include <tuple>

#include <gtest/gtest.h>

#include "layout/BoardRows.h"
#include "numbers/NumberErrors.h"
#include "tests/numbers/ParamNames.h"
#include "tests/numbers/SeparatorText.h"
#include "tests/rates/TestQuotes.h"

namespace {

using numbers_test::UnderSeparator;
using quotes::ArrayOfMnQuote;
using rates::BoardRow;
using rates_test::MakeQuote;

constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
// An array rather than two literals, so that ValuesIn can give the same separators to both
// combined suites.
constexpr char kSeparators[] = {'.', ','};

// Rate sentence

struct SentenceCase {
    std::string name;
    std::string from;
    std::string to;
    // Passed straight to RateSentence, without a lookup, so a row may pair currencies and rates
    // freely.
    double rate;
    std::string sentence; // with "." as the separator
};

void PrintTo(const SentenceCase& c, std::ostream* os) {
    *os << c.name;
}

class RateSentenceTest : public testing::TestWithParam<std::tuple<SentenceCase, char>> {};

TEST_P(RateSentenceTest, WritesTheUnroundedRate) {
    const auto& [c, separator] = GetParam();
    EXPECT_EQ(rates::RateSentence(c.from, c.to, c.rate, separator),
              UnderSeparator(c.sentence, separator));
}

// The sentence does not round: 1.234567 keeps its six decimals. A missing rate arrives as 0 and is
// written like a number. With no source currency both spaces around the empty name remain, hence
// the two blanks in "1  = 0 USD".
INSTANTIATE_TEST_SUITE_P(
    Table, RateSentenceTest,
    testing::Combine(
        testing::Values(SentenceCase{"Direct", "EUR", "USD", 1.2, "1 EUR = 1.2 USD"},
                        SentenceCase{"DesignTimeText", "CHF", "EUR", 0.604, "1 CHF = 0.604 EUR"},
                        SentenceCase{"SameCurrency", "EUR", "EUR", 1.0, "1 EUR = 1 EUR"},
                        SentenceCase{"AllDigitsKept", "EUR", "USD", 1.234567,
                                     "1 EUR = 1.234567 USD"},
                        SentenceCase{"NoRate", "GBP", "JPY", 0.0, "1 GBP = 0 JPY"},
                        SentenceCase{"NotANumber", "EUR", "USD", kNan, "1 EUR = NAN USD"},
                        SentenceCase{"NoSourceCurrency", "", "USD", 0.0, "1  = 0 USD"}),
        testing::ValuesIn(kSeparators)),
    numbers_test::CaseAndSeparatorName<SentenceCase>);

// Board rows

struct RowCase {
    std::string name;
    ArrayOfMnQuote current;
    ArrayOfMnQuote previous;
    // A position in both snapshots, counted from 0. It may lie beyond the end of either one.
    std::size_t index;
    BoardRow expected; // with "." as the separator
};

void PrintTo(const RowCase& c, std::ostream* os) {
    *os << c.name;
}

class BoardRowTest : public testing::TestWithParam<std::tuple<RowCase, char>> {};

// The pair is compared as it stands, since an id has no decimal separator, and the three number
// cells are converted first.
TEST_P(BoardRowTest, WritesTheRowTexts) {
    const auto& [c, separator] = GetParam();
    const BoardRow row = rates::BuildBoardRow(c.current, c.previous, c.index, separator);
    EXPECT_EQ(row.pair, c.expected.pair);
    EXPECT_EQ(row.bid, UnderSeparator(c.expected.bid, separator));
    EXPECT_EQ(row.ask, UnderSeparator(c.expected.ask, separator));
    EXPECT_EQ(row.change, UnderSeparator(c.expected.change, separator));
}

// A bid that fell gives a positive change: 1.2347 - 1.2345 = 0.0002, while a rise from 109.87 to
// 110.02 gives -0.15. Rows are matched by position, not by id, so PositionNotInstrument subtracts
// EURUSD from GBPUSD: 1.27 - 1.2 = 0.07. Without a current quote the whole row is blank. Without a
// previous one only the change is, which keeps it apart from a real change of "0".
INSTANTIATE_TEST_SUITE_P(
    Table, BoardRowTest,
    testing::Combine(
        testing::Values(
            RowCase{"BidWentDown",
                    {MakeQuote("EURUSD", 1.2345, 1.2348)},
                    {MakeQuote("EURUSD", 1.2347, 1.235)},
                    0,
                    {"EURUSD", "1.2345", "1.2348", "0.0002"}},
            RowCase{"BidWentUp",
                    {MakeQuote("USDJPY", 110.02, 110.05)},
                    {MakeQuote("USDJPY", 109.87, 109.9)},
                    0,
                    {"USDJPY", "110.02", "110.05", "-0.15"}},
            RowCase{"SameBid",
                    {MakeQuote("XAUUSD", 2034.56, 2035.1)},
                    {MakeQuote("XAUUSD", 2034.56, 2035.3)},
                    0,
                    {"XAUUSD", "2034.56", "2035.1", "0"}},
            RowCase{"TinyChangeRoundsToZero",
                    {MakeQuote("EURUSD", 1.23451, 1.2348)},
                    {MakeQuote("EURUSD", 1.2345, 1.2348)},
                    0,
                    {"EURUSD", "1.23451", "1.2348", "0"}},
            RowCase{"PositionNotInstrument",
                    {MakeQuote("GBPUSD", 1.27, 1.2703), MakeQuote("EURUSD", 1.2, 1.2003)},
                    {MakeQuote("EURUSD", 1.2, 1.2003), MakeQuote("GBPUSD", 1.27, 1.2703)},
                    1,
                    {"EURUSD", "1.2", "1.2003", "0.07"}},
            RowCase{"CurrentEmptySlot",
                    {nullptr},
                    {MakeQuote("EURUSD", 1.2, 1.2003)},
                    0,
                    {"", "", "", ""}},
            RowCase{"BeyondCurrentEnd",
                    {MakeQuote("EURUSD", 1.2, 1.2003)},
                    {MakeQuote("EURUSD", 1.2, 1.2003), MakeQuote("GBPUSD", 1.27, 1.2703)},
                    1,
                    {"", "", "", ""}},
            RowCase{"PreviousEmptySlot",
                    {MakeQuote("EURUSD", 1.2, 1.2003)},
                    {nullptr},
                    0,
                    {"EURUSD", "1.2", "1.2003", ""}},
            RowCase{"PreviousSnapshotEmpty",
                    {MakeQuote("EURUSD", 1.2, 1.2003)},
                    {},
                    0,
                    {"EURUSD", "1.2", "1.2003", ""}},
            RowCase{"UnroundedQuoteCells",
                    {MakeQuote("EURUSD", 1.234567, 1.2345678)},
                    {MakeQuote("EURUSD", 1.234567, 1.2345678)},
                    0,
                    {"EURUSD", "1.234567", "1.2345678", "0"}}),
        testing::ValuesIn(kSeparators)),
    numbers_test::CaseAndSeparatorName<RowCase>);

// A NaN or infinite bid is shown, but rounding its change fails.
struct BadBidCase {
    std::string name;
    double currentBid;
    double previousBid;
    std::string bidText;
};

void PrintTo(const BadBidCase& c, std::ostream* os) {
    *os << c.name;
}

class BoardChangeErrorTest : public testing::TestWithParam<BadBidCase> {};

// Calls the two cell functions separately to show where the error arises. BuildBoardRow includes
// the change, so it gives no partial row when that cell fails.
TEST_P(BoardChangeErrorTest, QuoteCellsShowButChangeFails) {
    const BadBidCase& c = GetParam();
    const ArrayOfMnQuote current{MakeQuote("EURUSD", c.currentBid, 1.2)};
    const ArrayOfMnQuote previous{MakeQuote("EURUSD", c.previousBid, 1.2)};
    // Has to succeed even for a NaN or infinite current bid: a caller that wants the bid and ask
    // despite a failing change can ask for these cells alone.
    EXPECT_EQ(rates::BoardQuoteCells(current, 0, '.').bid, c.bidText);
    try {
        rates::BoardChangeCell(current, previous, 0, '.');
        FAIL() << "no error";
    } catch (const numbers::ArithmeticError& error) {
        EXPECT_STREQ(error.what(), "Invalid floating point operation");
    }
    EXPECT_THROW(rates::BuildBoardRow(current, previous, 0, '.'), numbers::ArithmeticError);
}

// One bad bid on either side is enough to fail the change. With both infinite, the difference of
// two equal infinities is NaN and not 0, so equal bids do not help here.
INSTANTIATE_TEST_SUITE_P(Table, BoardChangeErrorTest,
                         testing::Values(BadBidCase{"NanCurrent", kNan, 1.2, "NAN"},
                                         BadBidCase{"InfiniteCurrent", kInf, 1.2, "INF"},
                                         BadBidCase{"NanPrevious", 1.2, kNan, "1.2"},
                                         BadBidCase{"InfinitePrevious", 1.2, -kInf, "1.2"},
                                         BadBidCase{"InfiniteBoth", kInf, kInf, "INF"}),
                         numbers_test::CaseName<BadBidCase>);

// Covers each row position of the board with one snapshot used as both current and previous.
TEST(BoardRowsTest, EqualAnswersGiveZeroChangeOnEveryRow) {
    constexpr auto kRows = static_cast<std::size_t>(layout::kBoardRows);
    ArrayOfMnQuote answer;
    for (std::size_t i = 0; i < kRows; ++i) {
        // Sevenths have no exact binary form, so most bids carry a full set of digits. The change
        // must still be exactly "0", without a sign or a rounding remainder.
        answer.push_back(MakeQuote("ID" + std::to_string(i), 1.0 + static_cast<double>(i) / 7, 2));
    }
    for (std::size_t i = 0; i < kRows; ++i) {
        const BoardRow row = rates::BuildBoardRow(answer, answer, i, '.');
        // Distinct ids show that the row was read from position i and not from a neighbour with
        // the same zero change.
        EXPECT_EQ(row.pair, "ID" + std::to_string(i));
        EXPECT_EQ(row.change, "0") << i;
    }
}

} // namespace
