/*
 * Decodes one UTF-8 sequence by matching its lead byte against a table of four forms, gathering
 * six bits from each continuation byte and then checking the code point. Failures return a default
 * Utf8Char, whose length of 0 tells them from a real NUL, which has length 1.
 */
#include "base/Utf8.h"

#include <array>

namespace base {

namespace {

// Lead bytes of UTF-8 sequences: the marker bits, the mask that selects them,
// and the smallest code point that needs the sequence's length.
struct SequenceForm {
    unsigned char mask;
    unsigned char marker;
    std::size_t length;
    char32_t smallest;
};
constexpr std::array<SequenceForm, 4> kSequenceForms = {{
    {0x80, 0x00, 1, 0x0},
    {0xE0, 0xC0, 2, 0x80},
    {0xF0, 0xE0, 3, 0x800},
    {0xF8, 0xF0, 4, 0x10000},
}};
constexpr unsigned char kContinuationMask = 0xC0;
constexpr unsigned char kContinuationMarker = 0x80;
constexpr unsigned kPayloadBits = 6;
constexpr unsigned char kPayloadMask = 0x3F;
constexpr char32_t kFirstSurrogate = 0xD800;
constexpr char32_t kLastSurrogate = 0xDFFF;
constexpr char32_t kLastCodePoint = 0x10FFFF;

} // namespace

Utf8Char DecodeUtf8At(std::string_view text, std::size_t at) {
    if (at >= text.size()) {
        return {};
    }
    const auto lead = static_cast<unsigned char>(text[at]);
    for (const SequenceForm& form : kSequenceForms) {
        if ((lead & form.mask) != form.marker) {
            continue;
        }
        if (text.size() - at < form.length) {
            return {};
        }
        // The inverted mask leaves the lead byte's payload. For E2 82 AC the code goes from 0x2 to
        // 0x82 to 0x20AC.
        char32_t code = lead & static_cast<unsigned char>(~form.mask);
        for (std::size_t i = 1; i < form.length; ++i) {
            const auto next = static_cast<unsigned char>(text[at + i]);
            if ((next & kContinuationMask) != kContinuationMarker) {
                return {};
            }
            code = (code << kPayloadBits) | (next & kPayloadMask);
        }
        // Overlong forms fall below smallest: C0 80 gives 0, under 0x80. F4 90 80 80 gives
        // 0x110000, past the last code point.
        if (code < form.smallest || code > kLastCodePoint ||
            (code >= kFirstSurrogate && code <= kLastSurrogate)) {
            return {};
        }
        return {code, form.length};
    }
    // Reached by a lead byte that fits no form: 0x80 to 0xBF, or 0xF8 and above.
    return {};
}

} // namespace base
