#pragma once

#include <string>

namespace numbers_test {

// Tables are written with "." as the decimal separator; under "," the two
// characters trade places, so "1,5" (invalid under ".") becomes "1.5".
std::string UnderSeparator(std::string text, char decimalSeparator);

} // namespace numbers_test
