#pragma once

#include <string>
#include <string_view>

namespace rates {

// The converted amount as shown: the amount text read with TextToNumber,
// multiplied by the pair rate in extended precision and stored as a double,
// rounded to four decimals and written with NumberToText. Throws
// numbers::ConversionError for amount text that is not a number,
// numbers::ArithmeticError for a product beyond the rounding range
// (InvalidOperation) or the double range (Overflow), and for a NaN or
// infinite rate.
std::string ConvertedAmountText(std::string_view amountText, double pairRate,
                                char decimalSeparator);

} // namespace rates
