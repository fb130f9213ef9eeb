/*
 * Runs quotient, product and difference through one parameterised test, with a table for each
 * operation. A row carries the operation as a callable beside its two extended operands, so the
 * test body need not know which one it calls. The body either expects an ArithmeticError of the
 * row's kind or compares the returned double. Across the tables NaN operands pass through quietly,
 * invalid combinations of zero and infinity raise, and a finite result too large for double raises
 * Overflow. A last test pins the message texts of the three kinds used here.
 */
#include "numbers/Arithmetic.h"

#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "numbers/NumberErrors.h"
#include "tests/numbers/ParamNames.h"

namespace {

using numbers::ArithmeticError;
using numbers::Extended;
using Kind = numbers::ArithmeticError::Kind;

constexpr Extended kInf = std::numeric_limits<Extended>::infinity();
constexpr Extended kNan = std::numeric_limits<Extended>::quiet_NaN();
// Held as Extended so that doubling it stays finite there and leaves the range only when stored as
// a double.
constexpr Extended kDoubleMax = std::numeric_limits<double>::max();

struct ArithmeticCase {
    std::string name;
    std::function<double(Extended, Extended)> operation;
    Extended left;
    Extended right;
    // Not read when error is set; those rows carry 0.
    double expected;           // NaN where the result is NaN
    std::optional<Kind> error; // set where the operation fails
};

void PrintTo(const ArithmeticCase& c, std::ostream* os) {
    *os << c.name;
}

const auto kQuotient = numbers::CheckedQuotient;
const auto kProduct = numbers::CheckedProduct;
const auto kDifference = numbers::CheckedDifference;

class CheckedArithmeticTest : public testing::TestWithParam<ArithmeticCase> {};

TEST_P(CheckedArithmeticTest, StoresDoubleOrRaises) {
    const ArithmeticCase& c = GetParam();
    if (c.error) {
        try {
            // If the call returns, FAIL ends the test. An exception of another type is not caught
            // here and fails the test through the framework.
            c.operation(c.left, c.right);
            FAIL() << "no error";
        } catch (const ArithmeticError& error) {
            EXPECT_EQ(error.kind(), *c.error) << error.what();
        }
        return;
    }
    const double result = c.operation(c.left, c.right);
    // NaN is unequal to itself, so EXPECT_EQ could not check it.
    if (std::isnan(c.expected)) {
        EXPECT_TRUE(std::isnan(result)) << result;
    } else {
        // Compared without tolerance, so a result one bit off fails; 0.0 and -0.0 still count as
        // equal.
        EXPECT_EQ(result, c.expected);
    }
}

const double kNanResult = std::numeric_limits<double>::quiet_NaN();
const double kInfResult = std::numeric_limits<double>::infinity();

// NaN / 0 gives NaN, so a NaN operand takes precedence over the zero divisor. 1 / 1e-320 is 1e320,
// which extended holds but double, ending near 1.8e308, does not: that Overflow comes from the
// store.
INSTANTIATE_TEST_SUITE_P(
    Quotient, CheckedArithmeticTest,
    testing::Values(
        ArithmeticCase{"Plain", kQuotient, 1, 4, 0.25, {}},
        // Formed in extended precision, then stored: one rounding to double.
        ArithmeticCase{"RoundedOnceToDouble", kQuotient, 1, 1.2L, 0.83333333333333337, {}},
        ArithmeticCase{"ByZero", kQuotient, 1, 0, 0, Kind::DivisionByZero},
        ArithmeticCase{"NegativeByZero", kQuotient, -1, 0, 0, Kind::DivisionByZero},
        ArithmeticCase{"ZeroByZero", kQuotient, 0, 0, 0, Kind::InvalidOperation},
        ArithmeticCase{"InfinityByInfinity", kQuotient, kInf, kInf, 0, Kind::InvalidOperation},
        ArithmeticCase{"ByInfinity", kQuotient, 1, kInf, 0.0, {}},
        ArithmeticCase{"InfinityByNumber", kQuotient, kInf, 2, kInfResult, {}},
        ArithmeticCase{"ByNan", kQuotient, 1, kNan, kNanResult, {}},
        ArithmeticCase{"NanByZero", kQuotient, kNan, 0, kNanResult, {}},
        ArithmeticCase{"BeyondDoubleRange", kQuotient, 1, 1e-320L, 0, Kind::Overflow}),
    numbers_test::CaseName<ArithmeticCase>);

// Overflow is reached in two ways: 1e4000 * 1e4000 already exceeds extended's limit near
// 1.19e4932, while 1e400 * 1.2 fits there and fails only as a double. Underflow is no error:
// 1e-600 is stored as 0.
INSTANTIATE_TEST_SUITE_P(
    Product, CheckedArithmeticTest,
    testing::Values(
        ArithmeticCase{"Plain", kProduct, 650, 0.0015L, 0.97499999999999998, {}},
        ArithmeticCase{"ZeroLeg", kProduct, 0, 110.5L, 0.0, {}},
        ArithmeticCase{"ZeroTimesInfinity", kProduct, 0, kInf, 0, Kind::InvalidOperation},
        ArithmeticCase{"InfinityTimesZero", kProduct, kInf, 0, 0, Kind::InvalidOperation},
        ArithmeticCase{"InfinityTimesNumber", kProduct, kInf, -2, -kInfResult, {}},
        ArithmeticCase{"NanLeg", kProduct, kNan, 2, kNanResult, {}},
        ArithmeticCase{"NanTimesInfinity", kProduct, kNan, kInf, kNanResult, {}},
        ArithmeticCase{"StoredDoubleOverflows", kProduct, kDoubleMax, 2, 0, Kind::Overflow},
        ArithmeticCase{"ExtendedOverflows", kProduct, 1e4000L, 1e4000L, 0, Kind::Overflow},
        ArithmeticCase{"PastedExponentAmount", kProduct, 1e400L, 1.2L, 0, Kind::Overflow},
        ArithmeticCase{"UnderflowPassesSilently", kProduct, 1e-300L, 1e-300L, 0.0, {}}),
    numbers_test::CaseName<ArithmeticCase>);

// Infinities of opposite sign subtract to a valid infinity; only infinities of the same sign are
// invalid.
INSTANTIATE_TEST_SUITE_P(
    Difference, CheckedArithmeticTest,
    testing::Values(
        // The two doubles' exact difference, not 0.0002.
        ArithmeticCase{"BidWentDown", kDifference, 1.2347, 1.2345, 0.00019999999999997797, {}},
        ArithmeticCase{"Unchanged", kDifference, 110.02, 110.02, 0.0, {}},
        ArithmeticCase{"InfinityMinusInfinity", kDifference, kInf, kInf, 0, Kind::InvalidOperation},
        ArithmeticCase{"InfinityMinusNegativeInfinity", kDifference, kInf, -kInf, kInfResult, {}},
        ArithmeticCase{"NumberMinusInfinity", kDifference, 1, kInf, -kInfResult, {}},
        ArithmeticCase{"NanOperand", kDifference, 1, kNan, kNanResult, {}},
        ArithmeticCase{"StoredDoubleOverflows", kDifference, kDoubleMax, -kDoubleMax, 0,
                       Kind::Overflow}),
    numbers_test::CaseName<ArithmeticCase>);

TEST(ArithmeticErrorTest, MessagesAreTheSystemTexts) {
    EXPECT_STREQ(ArithmeticError(Kind::InvalidOperation).what(),
                 "Invalid floating point operation");
    EXPECT_STREQ(ArithmeticError(Kind::DivisionByZero).what(), "Floating point division by zero");
    EXPECT_STREQ(ArithmeticError(Kind::Overflow).what(), "Floating point overflow");
}

} // namespace
