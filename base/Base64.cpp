/*
 * Passes the bytes through a bit accumulator that gives up a digit whenever six bits are waiting,
 * then pads the text to a multiple of four digits.
 */
#include "base/Base64.h"

namespace base {

namespace {

constexpr std::string_view kAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr unsigned kByteBits = 8;
constexpr unsigned kDigitBits = 6;
constexpr unsigned kDigitMask = 0x3F;
constexpr std::size_t kGroupDigits = 4;

} // namespace

std::string Base64(std::string_view bytes) {
    std::string encoded;
    encoded.reserve((bytes.size() + 2) / 3 * kGroupDigits);
    unsigned bits = 0;
    unsigned bitCount = 0;
    for (const unsigned char c : bytes) {
        // Spent bits drift out at the top of the unsigned; at most 4 + 8 = 12 low bits still
        // matter.
        bits = (bits << kByteBits) | c;
        bitCount += kByteBits;
        while (bitCount >= kDigitBits) {
            bitCount -= kDigitBits;
            encoded += kAlphabet[(bits >> bitCount) & kDigitMask];
        }
    }
    // One leftover byte leaves 2 bits, two leave 4; zeros fill the digit from below, so "A" (0x41)
    // becomes "QQ==".
    if (bitCount > 0) {
        encoded += kAlphabet[(bits << (kDigitBits - bitCount)) & kDigitMask];
    }
    while (encoded.size() % kGroupDigits != 0) {
        encoded += '=';
    }
    return encoded;
}

} // namespace base
