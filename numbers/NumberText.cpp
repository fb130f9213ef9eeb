/*
 * Converts between extended values and decimal text, and rounds to four decimals. NumberToText
 * deals with NaN, infinities and zero itself, lets ToDecimalDigits reduce the rest to at most 15
 * digits and an exponent, and picks the fixed or the scientific layout from that exponent.
 * TextToNumber goes the other way: it gathers an integer mantissa and a decimal exponent and joins
 * them at the end. Both directions share ScaleByPowerOfTen, so a change to its rounding shows up
 * in reading and in writing.
 */
#include "numbers/NumberText.h"

#include <array>
#include <cmath>
#include <cstdint>

#include "numbers/NumberErrors.h"

namespace numbers {
namespace {

constexpr Extended kDecimalsScale = 10000.0L;
constexpr Extended kInt64Limit = 0x1p63L;

// NumberToText scales to an 18-digit integer and keeps 15 significant digits.
constexpr int kScaledDigits = 18;
constexpr int kSignificantDigits = 15;
// Limits for the exponent of the 0.d1...dk form, which is one above the scientific one: 1E14 has
// 15 and stays fixed, 1E15 has 16 and turns scientific; 0.0001 has -3 and stays fixed, 0.00001 has
// -4 and becomes 1E-5.
constexpr int kMaxFixedExponent = 15;
constexpr int kMinFixedExponent = -3;

// TextToNumber stops taking exponent digits once the exponent reaches this.
constexpr int kExponentLimit = 500;

// 10^27 is the largest power of ten that an extended holds exactly.
constexpr int kLargestExactPower = 27;
// Powers are applied in steps of at most this, which stays inside the
// extended range whatever the value being scaled.
constexpr int kPowerStep = 4000;

constexpr char kSpace = ' ';
constexpr int kRadix = 10;

constexpr std::array<Extended, kLargestExactPower + 1> MakeExactPowers() {
    std::array<Extended, kLargestExactPower + 1> powers{};
    Extended power = 1;
    for (auto& entry : powers) {
        entry = power;
        power *= kRadix;
    }
    return powers;
}

constexpr std::array<Extended, kLargestExactPower + 1> kExactPowers = MakeExactPowers();

constexpr std::uint64_t IntegerPowerOfTen(int exponent) {
    std::uint64_t power = 1;
    for (int i = 0; i < exponent; ++i) {
        power *= kRadix;
    }
    return power;
}

constexpr std::uint64_t kScaledLow = IntegerPowerOfTen(kScaledDigits - 1);
constexpr std::uint64_t kScaledHigh = IntegerPowerOfTen(kScaledDigits);
constexpr std::uint64_t kDroppedDigitsScale = IntegerPowerOfTen(kScaledDigits - kSignificantDigits);
constexpr std::uint64_t kSignificantHigh = IntegerPowerOfTen(kSignificantDigits);
constexpr std::uint64_t kRoundUpDigit = 5;

// Needs an exponent of 0 or more, since it indexes the table; ScaleByPowerOfTen negates a negative
// step first.
Extended PowerOfTen(int exponent) {
    if (exponent <= kLargestExactPower) {
        return kExactPowers[static_cast<std::size_t>(exponent)];
    }
    return std::pow(static_cast<Extended>(kRadix), exponent);
}

// Multiplies by 10^exponent; a negative exponent divides by the exact power
// where there is one, which rounds once instead of twice.
Extended ScaleByPowerOfTen(Extended value, std::int64_t exponent) {
    // The smallest extended values, near 10^-4951, need a factor of about 10^4968, which is itself
    // beyond the extended range; 10^4000 and then 10^968 both fit.
    while (exponent > kPowerStep) {
        value *= PowerOfTen(kPowerStep);
        exponent -= kPowerStep;
    }
    while (exponent < -kPowerStep) {
        value /= PowerOfTen(kPowerStep);
        exponent += kPowerStep;
    }
    const auto step = static_cast<int>(exponent);
    return step >= 0 ? value * PowerOfTen(step) : value / PowerOfTen(-step);
}

// |x| = 0.d1...dk × 10^exponent, d1 not zero, no trailing zeros.
struct DecimalDigits {
    std::string digits;
    int exponent = 0;
};

// Needs a finite magnitude above zero, as log10 gives no usable start otherwise. 1234.5 gives
// leading 3 and scaled 123450000000000000; cutting three digits leaves 123450000000000, and
// without the trailing zeros the result is "12345" with exponent 4.
DecimalDigits ToDecimalDigits(Extended magnitude) {
    auto leading = static_cast<int>(std::floor(std::log10(magnitude)));
    Extended scaled = 0;
    for (;;) {
        scaled = std::nearbyint(ScaleByPowerOfTen(magnitude, kScaledDigits - 1 - leading));
        // log10 is rounded, so near a power of ten the first guess can be one off; the loop shifts
        // it until the integer has 18 digits. Exactly 10^18 is let through and handled below.
        if (scaled > static_cast<Extended>(kScaledHigh)) {
            ++leading;
        } else if (scaled < static_cast<Extended>(kScaledLow)) {
            --leading;
        } else {
            break;
        }
    }
    // Rounding to the integer may carry into a 19th digit.
    auto whole = static_cast<std::uint64_t>(scaled);
    if (whole == kScaledHigh) {
        whole = kScaledLow;
        ++leading;
    }

    std::uint64_t significant = whole / kDroppedDigitsScale;
    if ((whole / (kDroppedDigitsScale / kRadix)) % kRadix >= kRoundUpDigit) {
        ++significant;
    }
    int exponent = leading + 1;
    // 0.9999999999999999 rounds up to 10^15 here, a 16th digit; it becomes 10^14 with the exponent
    // raised to 1, and is printed as "1".
    if (significant == kSignificantHigh) {
        significant /= kRadix;
        ++exponent;
    }

    std::string digits = std::to_string(significant);
    digits.erase(digits.find_last_not_of('0') + 1);
    return {digits, exponent};
}

std::string ScientificText(const DecimalDigits& number, char decimalSeparator) {
    std::string text(1, number.digits.front());
    if (number.digits.size() > 1) {
        text += decimalSeparator;
        text.append(number.digits, 1);
    }
    const int power = number.exponent - 1;
    text += 'E';
    if (power < 0) {
        text += '-';
    }
    text += std::to_string(std::abs(power));
    return text;
}

std::string FixedText(const DecimalDigits& number, char decimalSeparator) {
    const std::string& digits = number.digits;
    if (number.exponent <= 0) {
        std::string text = "0";
        text += decimalSeparator;
        text.append(static_cast<std::size_t>(-number.exponent), '0');
        return text + digits;
    }
    const auto integerDigits = static_cast<std::size_t>(number.exponent);
    // The digits end before the decimal point, so zeros fill up and no separator is written: "12"
    // with exponent 4 is 1200.
    if (digits.size() <= integerDigits) {
        return digits + std::string(integerDigits - digits.size(), '0');
    }
    return digits.substr(0, integerDigits) + decimalSeparator + digits.substr(integerDigits);
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

int DigitValue(char c) {
    return c - '0';
}

} // namespace

double RoundToFourDecimals(double x) {
    // This double serves both the division and the way back. 0.00005 is exactly half of it, so q
    // is 0.5 and the tie goes to the even 0.
    const auto factor = static_cast<double>(1.0L / kDecimalsScale);
    if (!std::isfinite(x)) {
        throw ArithmeticError(ArithmeticError::Kind::InvalidOperation);
    }
    const Extended q = static_cast<Extended>(x) / factor;
    const Extended rounded = std::nearbyint(q);
    // The upper bound is excluded because 2^63 itself does not fit an int64_t, while -2^63 does.
    if (rounded < -kInt64Limit || rounded >= kInt64Limit) {
        throw ArithmeticError(ArithmeticError::Kind::InvalidOperation);
    }
    // Going through the integer turns a negative zero into +0.
    const auto n = static_cast<std::int64_t>(rounded);
    return static_cast<double>(static_cast<Extended>(n) * factor);
}

std::string NumberToText(Extended x, char decimalSeparator) {
    if (std::isnan(x)) {
        return "NAN";
    }
    if (std::isinf(x)) {
        return x < 0 ? "-INF" : "INF";
    }
    if (x == 0) {
        return "0";
    }
    const DecimalDigits number = ToDecimalDigits(std::fabs(x));
    const bool scientific =
        number.exponent > kMaxFixedExponent || number.exponent < kMinFixedExponent;
    const std::string text =
        scientific ? ScientificText(number, decimalSeparator) : FixedText(number, decimalSeparator);
    return x < 0 ? "-" + text : text;
}

// "12.5E3" gives mantissa 125, one fraction digit and exponent 3, hence 125 × 10^2 = 12500. A
// space between sign and digits is rejected.
Extended TextToNumber(std::string_view text, char decimalSeparator) {
    const auto invalid = [text] { return ConversionError(std::string(text)); };
    std::size_t pos = 0;
    const auto skipSpaces = [&] {
        while (pos < text.size() && text[pos] == kSpace) {
            ++pos;
        }
    };
    const auto at = [&](char c) { return pos < text.size() && text[pos] == c; };
    const auto atDigit = [&] { return pos < text.size() && IsDigit(text[pos]); };

    skipSpaces();
    bool negative = false;
    if (at('+') || at('-')) {
        negative = text[pos] == '-';
        ++pos;
    }

    // All mantissa digits form one integer; the fraction digits only move
    // the decimal exponent.
    Extended mantissa = 0;
    std::int64_t fractionDigits = 0;
    bool mantissaTaken = false;
    while (atDigit()) {
        mantissa = mantissa * kRadix + DigitValue(text[pos++]);
        mantissaTaken = true;
    }
    if (at(decimalSeparator)) {
        ++pos;
        // A separator alone counts as a mantissa, so "." reads as 0.
        mantissaTaken = true;
        while (atDigit()) {
            mantissa = mantissa * kRadix + DigitValue(text[pos++]);
            ++fractionDigits;
        }
    }
    if (!mantissaTaken) {
        throw invalid();
    }

    std::int64_t exponent = 0;
    if (at('E') || at('e')) {
        ++pos;
        bool negativeExponent = false;
        if (at('+') || at('-')) {
            negativeExponent = text[pos] == '-';
            ++pos;
        }
        // The exponent stays at 4999 or less: after 499 one more digit is taken, after 500 none.
        // Digits left over fail the end check below, so "1E5000" throws.
        while (atDigit() && exponent < kExponentLimit) {
            exponent = exponent * kRadix + DigitValue(text[pos++]);
        }
        if (negativeExponent) {
            exponent = -exponent;
        }
    }

    skipSpaces();
    if (pos != text.size()) {
        throw invalid();
    }

    // A zero mantissa stays zero whatever the exponent (0 × 10^4999 is no overflow).
    const Extended magnitude =
        mantissa == 0 ? 0 : ScaleByPowerOfTen(mantissa, exponent - fractionDigits);
    // "1E4999" becomes infinite and is rejected, while "1E-4999" shrinks to 0 and is accepted.
    if (!std::isfinite(magnitude)) {
        throw invalid();
    }
    return negative ? -magnitude : magnitude;
}

} // namespace numbers
