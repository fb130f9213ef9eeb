/*
 * Checks the conversion of an amount text by a rate through two tables, one of results and one of
 * errors. Each row is written with "." and runs once per separator, with amount and expected text
 * rewritten to match, so both separators must behave alike. Both tables share one row type, whose
 * last field holds the result in the first and the exception message in the second.
 */
#include "rates/Conversion.h"

#include <limits>
#include <ostream>
#include <string>
#include <tuple>

#include <gtest/gtest.h>

#include "numbers/NumberErrors.h"
#include "tests/numbers/ParamNames.h"
#include "tests/numbers/SeparatorText.h"

namespace {

using numbers_test::UnderSeparator;
using rates::ConvertedAmountText;

constexpr char kSeparators[] = {'.', ','};

struct ConversionCase {
    std::string name;
    std::string amount; // texts with "." as the separator
    double rate;
    std::string result; // the result text, or the error message
};

// Keeps failure output to the row's name; GoogleTest also uses it when it prints the tuple that
// holds the row.
void PrintTo(const ConversionCase& c, std::ostream* os) {
    *os << c.name;
}

class ConversionTest : public testing::TestWithParam<std::tuple<ConversionCase, char>> {};

TEST_P(ConversionTest, WritesTheRoundedProduct) {
    const auto& [c, separator] = GetParam();
    EXPECT_EQ(ConvertedAmountText(UnderSeparator(c.amount, separator), c.rate, separator),
              UnderSeparator(c.result, separator));
}

// Ten rows times two separators give twenty tests. Results are rounded to four decimals and carry
// no trailing zeros: 1 * 1.23456 gives 1.2346, while 100 * 1.2345 gives 123.45. A lone separator
// counts as zero, a rate of 0 yields "0", and blanks around the amount are ignored.
INSTANTIATE_TEST_SUITE_P(
    Table, ConversionTest,
    testing::Combine(testing::Values(ConversionCase{"Rate", "100", 1.2345, "123.45"},
                                     ConversionCase{"DirectRate", "12.5", 1.23456, "15.432"},
                                     ConversionCase{"InverseRate", "250", 0.8333, "208.325"},
                                     ConversionCase{"ZeroAmount", "0", 1.2345, "0"},
                                     ConversionCase{"LoneSeparator", ".", 1.2345, "0"},
                                     ConversionCase{"RoundedToFourDecimals", "1", 1.23456,
                                                    "1.2346"},
                                     ConversionCase{"UnpricedPair", "100", 0.0, "0"},
                                     ConversionCase{"NegativeAmount", "-5", 1.2, "-6"},
                                     ConversionCase{"PastedExponent", " 1e3 ", 1.2, "1200"},
                                     ConversionCase{"FourteenCharacters", "12345678901.25", 1.0,
                                                    "12345678901.25"}),
                     testing::ValuesIn(kSeparators)),
    numbers_test::CaseAndSeparatorName<ConversionCase>);

class ConversionErrorTest : public testing::TestWithParam<std::tuple<ConversionCase, char>> {};

TEST_P(ConversionErrorTest, RaisesWithTheSystemText) {
    const auto& [c, separator] = GetParam();
    try {
        ConvertedAmountText(UnderSeparator(c.amount, separator), c.rate, separator);
        FAIL() << "no error";
    } catch (const numbers::ConversionError& error) {
        // This message quotes the input, so it changes with the separator: "1.2.3" is reported as
        // '1,2,3' under ",". The arithmetic messages below are fixed texts and are compared as
        // they stand.
        EXPECT_EQ(error.what(), UnderSeparator(c.result, separator));
    } catch (const numbers::ArithmeticError& error) {
        EXPECT_EQ(error.what(), c.result);
    }
}

// An empty amount is an error, although a lone separator is not. The product 99999999999999 *
// 110.25, about 1.1e16, fits a double yet is refused, whereas 1e400 already exceeds the double
// range as an amount. An amount of 0 does not hide an infinite rate. The row "1,5" relies on the
// rewrite changing its comma too, since left alone it would be valid under ",".
INSTANTIATE_TEST_SUITE_P(
    Table, ConversionErrorTest,
    testing::Combine(
        testing::Values(
            ConversionCase{"OtherSeparator", "1,5", 1.2,
                           "'1,5' is not a valid floating point value"},
            ConversionCase{"TwoSeparators", "1.2.3", 1.2,
                           "'1.2.3' is not a valid floating point value"},
            ConversionCase{"EmptyAmount", "", 1.2, "'' is not a valid floating point value"},
            ConversionCase{"BeyondRoundingRange", "99999999999999", 110.25,
                           "Invalid floating point operation"},
            ConversionCase{"BeyondDoubleRange", "1e400", 1.2, "Floating point overflow"},
            ConversionCase{"NanRate", "1", std::numeric_limits<double>::quiet_NaN(),
                           "Invalid floating point operation"},
            ConversionCase{"InfiniteRate", "1", std::numeric_limits<double>::infinity(),
                           "Invalid floating point operation"},
            ConversionCase{"ZeroTimesInfiniteRate", "0", std::numeric_limits<double>::infinity(),
                           "Invalid floating point operation"}),
        testing::ValuesIn(kSeparators)),
    numbers_test::CaseAndSeparatorName<ConversionCase>);

} // namespace
