#pragma once

#include "numbers/NumberText.h"

namespace numbers {

// Operations formed in extended precision and stored as a double, under the
// program's arithmetic setting: an invalid operation, a division by zero and
// an overflow of the stored double throw ArithmeticError. A NaN operand gives
// NaN without an error, as a quiet NaN does on the x87 unit.

double CheckedQuotient(Extended dividend, Extended divisor);
double CheckedProduct(Extended left, Extended right);
double CheckedDifference(Extended minuend, Extended subtrahend);

} // namespace numbers
