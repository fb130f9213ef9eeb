/*
 * Carries out one division, multiplication or subtraction in extended precision and narrows the
 * result to a double. Each function lets NaN operands through first, then refuses the operand
 * pairs that count as errors, and hands the rest to StoreAsDouble, which tells an overflow from an
 * infinity that was already among the operands.
 */
#include "numbers/Arithmetic.h"

#include <cmath>

#include "numbers/NumberErrors.h"

namespace numbers {
namespace {

// An infinity made from finite operands is an overflow, whether the extended
// result itself or only its stored double left the range.
double StoreAsDouble(Extended result, bool finiteOperands) {
    const auto stored = static_cast<double>(result);
    // 1E308 times 10 fits an extended as 1E309 but becomes infinite as a double, so it throws;
    // infinity times 2 returns infinity.
    if (std::isinf(stored) && finiteOperands) {
        throw ArithmeticError(ArithmeticError::Kind::Overflow);
    }
    return stored;
}

bool BothFinite(Extended left, Extended right) {
    return std::isfinite(left) && std::isfinite(right);
}

bool EitherIsNan(Extended left, Extended right) {
    return std::isnan(left) || std::isnan(right);
}

} // namespace

double CheckedQuotient(Extended dividend, Extended divisor) {
    // Tested before the zero check, so that NaN divided by 0 gives NaN and no error.
    if (EitherIsNan(dividend, divisor)) {
        return static_cast<double>(dividend / divisor);
    }
    if (divisor == 0) {
        if (dividend == 0) {
            throw ArithmeticError(ArithmeticError::Kind::InvalidOperation);
        }
        throw ArithmeticError(ArithmeticError::Kind::DivisionByZero);
    }
    if (std::isinf(dividend) && std::isinf(divisor)) {
        throw ArithmeticError(ArithmeticError::Kind::InvalidOperation);
    }
    return StoreAsDouble(dividend / divisor, BothFinite(dividend, divisor));
}

double CheckedProduct(Extended left, Extended right) {
    if (EitherIsNan(left, right)) {
        return static_cast<double>(left * right);
    }
    if ((std::isinf(left) && right == 0) || (left == 0 && std::isinf(right))) {
        throw ArithmeticError(ArithmeticError::Kind::InvalidOperation);
    }
    return StoreAsDouble(left * right, BothFinite(left, right));
}

double CheckedDifference(Extended minuend, Extended subtrahend) {
    if (EitherIsNan(minuend, subtrahend)) {
        return static_cast<double>(minuend - subtrahend);
    }
    // Two infinities of the same sign have no defined difference; infinity minus negative infinity
    // is infinity and passes.
    if (std::isinf(minuend) && std::isinf(subtrahend) && (minuend > 0) == (subtrahend > 0)) {
        throw ArithmeticError(ArithmeticError::Kind::InvalidOperation);
    }
    return StoreAsDouble(minuend - subtrahend, BothFinite(minuend, subtrahend));
}

} // namespace numbers
