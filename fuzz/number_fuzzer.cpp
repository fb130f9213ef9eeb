// libFuzzer entry for the number routines: any text either reads as a
// number or fails with ConversionError; a number read is written and read
// back to the same text; rounding gives a value or an ArithmeticError.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "numbers/Arithmetic.h"
#include "numbers/NumberErrors.h"
#include "numbers/NumberText.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const char separator = (data[0] & 1) != 0 ? ',' : '.';
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    numbers::Extended value = 0;
    try {
        value = numbers::TextToNumber(text, separator);
    } catch (const numbers::ConversionError&) {
        return 0;
    }
    // Written once, the text is what the number routines read and write
    // again unchanged.
    const std::string written = numbers::NumberToText(value, separator);
    try {
        const std::string again =
            numbers::NumberToText(numbers::TextToNumber(written, separator), separator);
        if (again != written)
            std::abort();
    } catch (const numbers::ConversionError&) {
        // NAN and INF are written but are not number text.
        if (written != "NAN" && written != "INF" && written != "-INF")
            std::abort();
    }
    try {
        numbers::RoundToFourDecimals(static_cast<double>(value));
    } catch (const numbers::ArithmeticError&) {
    }
    return 0;
}
