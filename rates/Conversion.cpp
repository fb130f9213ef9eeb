#include "rates/Conversion.h"

#include "numbers/Arithmetic.h"
#include "numbers/NumberText.h"

namespace rates {

std::string ConvertedAmountText(std::string_view amountText, double pairRate,
                                char decimalSeparator) {
    const Extended amount = TextToNumber(amountText, decimalSeparator);
    const double converted = RoundToFourDecimals(CheckedProduct(amount, pairRate));
    return NumberToText(converted, decimalSeparator);
}

} // namespace rates
