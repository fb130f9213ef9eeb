/*
 * Converts an amount given as text: the product is narrowed to double before it is rounded, and
 * one separator serves both reading and writing.
 */
#include "rates/Conversion.h"

#include "numbers/Arithmetic.h"
#include "numbers/NumberText.h"

namespace rates {

std::string ConvertedAmountText(std::string_view amountText, double pairRate,
                                char decimalSeparator) {
    const numbers::Extended amount = numbers::TextToNumber(amountText, decimalSeparator);
    const double converted =
        numbers::RoundToFourDecimals(numbers::CheckedProduct(amount, pairRate));
    return numbers::NumberToText(converted, decimalSeparator);
}

} // namespace rates
