/*
 * Swaps points and commas in a single pass over its own copy, so a replaced character is not
 * swapped back.
 */
#include "tests/numbers/SeparatorText.h"

#include <algorithm>

namespace numbers_test {

std::string UnderSeparator(std::string text, char decimalSeparator) {
    if (decimalSeparator == ',') {
        std::transform(text.begin(), text.end(), text.begin(), [](char c) {
            return c == '.' ? ',' : c == ',' ? '.' : c;
        });
    }
    return text;
}

} // namespace numbers_test
