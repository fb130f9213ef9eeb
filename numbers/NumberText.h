#pragma once

#include <string>
#include <string_view>

namespace numbers {

// Extended precision, as every computation of the rates engine uses it.
using Extended = long double;

// Rounds to four decimals, ties to even, through the double nearest 0.0001.
// Throws ArithmeticError(InvalidOperation) for NaN, infinities and values
// whose scaled form does not fit a signed 64-bit integer.
double RoundToFourDecimals(double x);

// General format with 15 significant digits ("0", "NAN", "INF", "1E15",
// "0.0001", "1E-5"), written with the given decimal separator.
std::string NumberToText(Extended x, char decimalSeparator);

// Reads a number written with the given decimal separator (spaces around,
// optional sign and exponent). Throws ConversionError with the whole text.
Extended TextToNumber(std::string_view text, char decimalSeparator);

} // namespace numbers
