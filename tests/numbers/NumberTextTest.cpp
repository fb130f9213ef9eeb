/*
 * Checks rounding to four decimals, writing numbers as text and reading them back, mostly through
 * tables of named rows. Expected texts are written once with a point, and UnderSeparator converts
 * them, so the same rows serve both separators. Rounding rows state the integer count of the
 * stored factor rather than a decimal result, which makes the expected double exact. Failures have
 * their own tables: rounding raises ArithmeticError, reading raises ConversionError. The last test
 * joins writer and reader in a round trip.
 */
#include "numbers/NumberText.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <ostream>
#include <string>
#include <tuple>

#include <gtest/gtest.h>

#include "numbers/NumberErrors.h"
#include "tests/numbers/ParamNames.h"
#include "tests/numbers/SeparatorText.h"

namespace {

using numbers::ArithmeticError;
using numbers::ConversionError;
using numbers::Extended;
using numbers::NumberToText;
using numbers::RoundToFourDecimals;
using numbers::TextToNumber;
using numbers_test::CaseAndSeparatorName;
using numbers_test::CaseName;
using numbers_test::UnderSeparator;

constexpr char kSeparators[] = {'.', ','};
// The double nearest to 1/10000, slightly above it. The difference shows at large magnitudes:
// 922337203685477.5 divided by it rounds to 9223372036854774558, not to 9223372036854775000.
// Expected values must therefore be built from this factor and not from an extended 0.0001.
const double kFactor = static_cast<double>(1.0L / 10000.0L);

// RoundToFourDecimals

// n is the integer count of the stored factor that the result holds; the
// text is how NumberToText shows it.
struct RoundCase {
    std::string name;
    double x;
    std::int64_t n;
    std::string text;
};

void PrintTo(const RoundCase& c, std::ostream* os) {
    *os << c.name;
}

class RoundToFourDecimalsTest : public testing::TestWithParam<RoundCase> {};

TEST_P(RoundToFourDecimalsTest, RoundsThroughTheStoredFactor) {
    const RoundCase& c = GetParam();
    const double result = RoundToFourDecimals(c.x);
    // The product is formed in extended and rounded once to double, as in 12346 * kFactor for
    // 1.23456. Extended also holds the largest counts in the table exactly, which a double could
    // not.
    EXPECT_EQ(result, static_cast<double>(static_cast<Extended>(c.n) * kFactor));
    for (const char separator : kSeparators) {
        EXPECT_EQ(NumberToText(result, separator), UnderSeparator(c.text, separator));
    }
    // 0.0 == -0.0, so the comparison above would accept a negative zero; only the sign bit tells
    // them apart.
    if (c.n == 0) {
        EXPECT_FALSE(std::signbit(result)) << "negative zero";
    }
}

// Also covers the zero rows: for -0.00004 both sides are false, since the result is not below
// zero.
TEST_P(RoundToFourDecimalsTest, KeepsTheSignOfNonZeroResults) {
    const RoundCase& c = GetParam();
    EXPECT_EQ(RoundToFourDecimals(c.x) < 0, c.n < 0);
}

// Near 9.2e14 neighbouring doubles are 0.125 apart, which is 1250 counts. One step up from
// 922337203685477.5 gives 9223372036854774558 + 1250 = 2^63, one more than a signed 64-bit integer
// holds. The same magnitude with a minus sign is exactly the minimum and still fits, so the limits
// are not symmetric.
INSTANTIATE_TEST_SUITE_P(
    Table, RoundToFourDecimalsTest,
    testing::Values(
        RoundCase{"FourthDecimalUp", 1.23456, 12346, "1.2346"},
        RoundCase{"TinyPositiveToZero", 0.00004, 0, "0"},
        RoundCase{"TinyNegativeToPlusZero", -0.00004, 0, "0"},
        RoundCase{"NegativeAwayFromZero", -0.00006, -1, "-0.0001"},
        RoundCase{"InverseOfOnePointTwo", 1.0 / 1.2, 8333, "0.8333"},
        RoundCase{"CrossLegProduct", 0.0074997, 75, "0.0075"},
        RoundCase{"AlreadyFourDecimals", 541.645, 5416450, "541.645"},
        RoundCase{"Zero", 0.0, 0, "0"}, RoundCase{"NegativeZero", -0.0, 0, "0"},
        // q is exactly ±0.5: the tie goes to the even 0.
        RoundCase{"HalfTieToZero", 0.5 * kFactor, 0, "0"},
        RoundCase{"NegativeHalfTieToZero", -0.5 * kFactor, 0, "0"},
        // q is exactly 1000000000218.5 and 1000000000843.5: ties to even.
        RoundCase{"TieDownToEven", 100000000.02185, 1000000000218, "100000000.0218"},
        RoundCase{"TieUpToEven", 100000000.08435, 1000000000844, "100000000.0844"},
        RoundCase{"NegativeTieDownToEven", -100000000.02185, -1000000000218, "-100000000.0218"},
        RoundCase{"NegativeTieUpToEven", -100000000.08435, -1000000000844, "-100000000.0844"},
        // Largest magnitudes whose q still fits a signed 64-bit integer.
        RoundCase{"BelowInt64Limit", 922337203685477.5, 9223372036854774558, "922337203685478"},
        RoundCase{"AtInt64Minimum", -922337203685477.625, std::numeric_limits<std::int64_t>::min(),
                  "-922337203685478"}),
    CaseName<RoundCase>);

// Guards the tie rows of the table: if the factor or the precision of Extended changed, their
// quotients might no longer end in exactly .5, and those rows would pass or fail for another
// reason.
TEST(RoundToFourDecimalsTieTest, TieCasesReallyAreTies) {
    for (const double x : {100000000.02185, 100000000.08435}) {
        const Extended q = static_cast<Extended>(x) / kFactor;
        EXPECT_EQ(q - std::floor(q), 0.5L) << x;
    }
    // Halving changes only the exponent, so 0.5 * kFactor is exact and the quotient is exactly
    // 0.5.
    EXPECT_EQ(static_cast<Extended>(0.5 * kFactor) / kFactor, 0.5L);
}

struct RoundErrorCase {
    std::string name;
    double x;
};

void PrintTo(const RoundErrorCase& c, std::ostream* os) {
    *os << c.name;
}

class RoundToFourDecimalsErrorTest : public testing::TestWithParam<RoundErrorCase> {};

TEST_P(RoundToFourDecimalsErrorTest, IsInvalidOperation) {
    try {
        // Reaching the next line means that no exception was thrown.
        RoundToFourDecimals(GetParam().x);
        FAIL() << "no error";
    } catch (const ArithmeticError& error) {
        EXPECT_EQ(error.kind(), ArithmeticError::Kind::InvalidOperation);
        EXPECT_STREQ(error.what(), "Invalid floating point operation");
    }
}

// The first two rows lie one double beyond the accepted range: 922337203685477.625 gives a count
// of 2^63, and -922337203685477.75 gives -2^63 - 1250. NaN and the infinities raise the same error
// as finite values that are too large.
INSTANTIATE_TEST_SUITE_P(
    Table, RoundToFourDecimalsErrorTest,
    testing::Values(RoundErrorCase{"AtInt64Limit", 922337203685477.625},
                    RoundErrorCase{"BelowInt64Minimum", -922337203685477.75},
                    RoundErrorCase{"Huge", 1e300},
                    RoundErrorCase{"NotANumber", std::numeric_limits<double>::quiet_NaN()},
                    RoundErrorCase{"Infinity", std::numeric_limits<double>::infinity()},
                    RoundErrorCase{"NegativeInfinity", -std::numeric_limits<double>::infinity()}),
    CaseName<RoundErrorCase>);

// NumberToText

struct TextCase {
    std::string name;
    Extended value;
    std::string text; // with "." as the separator
};

void PrintTo(const TextCase& c, std::ostream* os) {
    *os << c.name;
}

class NumberToTextTest : public testing::TestWithParam<std::tuple<TextCase, char>> {};

// Combine pairs each row with each separator, so one TextCase yields two tests. Only the expected
// text is converted; the value stays the same.
TEST_P(NumberToTextTest, WritesGeneralFormat) {
    const auto& [c, separator] = GetParam();
    EXPECT_EQ(NumberToText(c.value, separator), UnderSeparator(c.text, separator));
}

// The rows pin a format of at most 15 significant digits without trailing zeros. Fixed notation
// runs from 0.0001 up to 999999999999999; 0.00001 becomes 1E-5 and 1e15 becomes 1E15. The notation
// is chosen after rounding: 999999999999999.5 rounds up to sixteen digits and is therefore written
// as 1E15. Exponents have no plus sign and no padding, and negative zero loses its sign.
INSTANTIATE_TEST_SUITE_P(
    Table, NumberToTextTest,
    testing::Combine(
        testing::Values(
            TextCase{"Zero", 0.0L, "0"}, TextCase{"NegativeZero", -0.0L, "0"},
            TextCase{"Hundred", 100.0L, "100"}, TextCase{"FourDecimals", 1.2346, "1.2346"},
            TextCase{"NegativeHalf", -0.5L, "-0.5"}, TextCase{"SmallestFixed", 0.0001, "0.0001"},
            TextCase{"LargestScientificBelowOne", 0.00001, "1E-5"},
            TextCase{"ThirdAsDouble", 1.0 / 3.0, "0.333333333333333"},
            TextCase{"ThirdExtended", 1.0L / 3.0L, "0.333333333333333"},
            TextCase{"TwoThirdsAsDouble", 2.0 / 3.0, "0.666666666666667"},
            TextCase{"TwoThirdsExtended", 2.0L / 3.0L, "0.666666666666667"},
            TextCase{"DoubleSum", 0.1 + 0.2, "0.3"},
            TextCase{"LargestFixed", 999999999999999.0L, "999999999999999"},
            TextCase{"PowerFifteen", 1e15L, "1E15"}, TextCase{"Scientific", 1.5e20L, "1.5E20"},
            TextCase{"NegativeScientific", -2.5e-7, "-2.5E-7"},
            TextCase{"FixedWithFraction", 1234567.891, "1234567.891"},
            // The 16th significant digit decides the 15th and may carry.
            TextCase{"SixteenthDigitFive", 1.000000000000005L, "1.00000000000001"},
            TextCase{"SixteenthDigitFour", 1.000000000000004L, "1"},
            TextCase{"CarryIntoScientific", 999999999999999.5, "1E15"},
            TextCase{"CarryWithinFixed", 0.99999999999999951L, "1"},
            TextCase{"IntegerPaddedWithZeros", 120000.0L, "120000"},
            TextCase{"ZerosAfterSeparator", 0.00123, "0.00123"},
            TextCase{"TinyScientific", 1.25e-300, "1.25E-300"},
            TextCase{"BeyondDoubleRange", 1e500L, "1E500"},
            TextCase{"LargestExtended", std::numeric_limits<Extended>::max(),
                     "1.18973149535723E4932"},
            TextCase{"SmallestExtended", std::numeric_limits<Extended>::denorm_min(),
                     "3.64519953188247E-4951"},
            TextCase{"NotANumber", std::numeric_limits<Extended>::quiet_NaN(), "NAN"},
            TextCase{"Infinity", std::numeric_limits<Extended>::infinity(), "INF"},
            TextCase{"NegativeInfinity", -std::numeric_limits<Extended>::infinity(), "-INF"}),
        testing::ValuesIn(kSeparators)),
    CaseAndSeparatorName<TextCase>);

// TextToNumber

struct ReadCase {
    std::string name;
    std::string text; // with "." as the separator
    // Not read by the error tests, whose rows carry 0.
    Extended value;
};

void PrintTo(const ReadCase& c, std::ostream* os) {
    *os << c.name;
}

class TextToNumberTest : public testing::TestWithParam<std::tuple<ReadCase, char>> {};

TEST_P(TextToNumberTest, ReadsValue) {
    const auto& [c, separator] = GetParam();
    const Extended value = TextToNumber(UnderSeparator(c.text, separator), separator);
    // Exact in extended precision: a reader that went through double would fail the row for 0.1.
    EXPECT_EQ(value, c.value);
}

// An exponent may lack its digits and then counts as zero, so "1e" is 1 and "1E+" is 1. A value
// too small for extended is no error: "1e-4999" lies below the smallest one, about 3.6E-4951, and
// reads as 0. A zero mantissa stays 0 under an exponent that would overflow other digits.
INSTANTIATE_TEST_SUITE_P(
    Table, TextToNumberTest,
    testing::Combine(testing::Values(ReadCase{"Fraction", "12.5", 12.5L},
                                     ReadCase{"SpacesAround", "  12 ", 12.0L},
                                     ReadCase{"Minus", "-3", -3.0L}, ReadCase{"Plus", "+3", 3.0L},
                                     ReadCase{"LoneSeparator", ".", 0.0L},
                                     ReadCase{"TrailingSeparator", "5.", 5.0L},
                                     ReadCase{"LeadingSeparator", ".5", 0.5L},
                                     ReadCase{"Exponent", "1e3", 1000.0L},
                                     ReadCase{"EmptyExponent", "1e", 1.0L},
                                     ReadCase{"SignedEmptyExponent", "1E+", 1.0L},
                                     ReadCase{"NegativeExponent", "25E-1", 2.5L},
                                     ReadCase{"ExponentWithFraction", "1.5e2", 150.0L},
                                     ReadCase{"SignedSeparator", "-.", 0.0L},
                                     // All digits form one integer, then scale.
                                     ReadCase{"Tenth", "0.1", 1.0L / 10.0L},
                                     ReadCase{"ExponentLimitReached", "1e500", 1e500L},
                                     ReadCase{"LastDigitBelowLimit", "1e-4999", 0.0L},
                                     ReadCase{"ZeroWithHugeExponent", "0e4999", 0.0L},
                                     ReadCase{"LeadingZerosOfExponent", "2e0003", 2000.0L}),
                     testing::ValuesIn(kSeparators)),
    CaseAndSeparatorName<ReadCase>);

// Shares ReadCase with the accepting test, but needs its own class because a suite name ties its
// tests to one set of tables.
class TextToNumberErrorTest : public testing::TestWithParam<std::tuple<ReadCase, char>> {};

TEST_P(TextToNumberErrorTest, NamesTheWholeText) {
    const auto& [c, separator] = GetParam();
    const std::string text = UnderSeparator(c.text, separator);
    try {
        TextToNumber(text, separator);
        FAIL() << "no error for " << text;
    } catch (const ConversionError& error) {
        // The message must quote the text as passed in, with its spaces and after the separator
        // swap. The right side is a std::string, so contents are compared, not pointers.
        EXPECT_EQ(error.what(), "'" + text + "' is not a valid floating point value");
    }
}

// Swapping keeps these rows invalid under a comma: "1,5" turns into "1.5", again the wrong
// separator. "1e-5000" fails although "1e-4999" reads as 0, so the size of the exponent is what is
// refused; "1e4999" is within that limit but exceeds the largest extended value.
INSTANTIATE_TEST_SUITE_P(
    Table, TextToNumberErrorTest,
    testing::Combine(
        testing::Values(ReadCase{"Empty", "", 0}, ReadCase{"OnlySpaces", "   ", 0},
                        ReadCase{"OtherSeparator", "1,5", 0}, ReadCase{"TwoSeparators", "1.2.3", 0},
                        ReadCase{"LoneSign", "-", 0}, ReadCase{"ExponentWithoutMantissa", "e5", 0},
                        ReadCase{"Tab", "\t1", 0}, ReadCase{"InnerSpace", "1 2", 0},
                        ReadCase{"Letters", "abc", 0}, ReadCase{"ThousandsSeparator", "1,000.5", 0},
                        ReadCase{"DigitLeftOverAtLimit", "1e5000", 0},
                        ReadCase{"NegativeDigitLeftOver", "1e-5000", 0},
                        ReadCase{"BeyondExtendedRange", "1e4999", 0},
                        ReadCase{"TrailingGarbage", "12x", 0}),
        testing::ValuesIn(kSeparators)),
    CaseAndSeparatorName<ReadCase>);

// Passes literal texts without UnderSeparator, so the effect of the separator argument does not
// depend on that helper.
TEST(TextToNumberSeparatorTest, ChangingTheSeparatorChangesWhatIsAccepted) {
    EXPECT_EQ(TextToNumber("1,5", ','), 1.5L);
    EXPECT_THROW(TextToNumber("1,5", '.'), ConversionError);
    EXPECT_EQ(TextToNumber("1.5", '.'), 1.5L);
    EXPECT_THROW(TextToNumber("1.5", ','), ConversionError);
}

TEST(NumberTextRoundTripTest, WrittenTextReadsBackUnderEitherSeparator) {
    for (const char separator : kSeparators) {
        // These values have at most 15 significant digits, so the written text loses nothing; 1.0
        // / 3.0 would not read back as the same double.
        for (const double value : {1.2346, -0.5, 1234567.891, 1.5e20, -2.5e-7, 0.0001}) {
            const std::string text = NumberToText(value, separator);
            // The reader returns the extended value nearest to the decimal text, which can differ
            // from the widened double, so it is narrowed before comparing.
            EXPECT_EQ(static_cast<double>(TextToNumber(text, separator)), value) << text;
        }
    }
}

} // namespace
