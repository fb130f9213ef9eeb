#include "rates/Conversion.h"

#include "rates/Arithmetic.h"
#include "rates/NumberText.h"

namespace rates {

std::string ConvertedAmountText(std::string_view amountText, double pairRate,
                                char decimalSeparator) {
    const Extended amount = TextToNumber(amountText, decimalSeparator);
    const double converted = RoundToFourDecimals(CheckedProduct(amount, pairRate));
    return NumberToText(converted, decimalSeparator);
}

} // namespace rates
