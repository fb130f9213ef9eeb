#include "cli/TerminalText.h"

#include <array>
#include <cstdio>

namespace cli {

namespace {

constexpr char32_t kFirstPrintable = 0x20;
constexpr char32_t kDelete = 0x7F;
constexpr char32_t kLastC1 = 0x9F;

// Bidirectional marks, embeddings, overrides and isolates, and the two
// Unicode line breaks.
bool IsFormatting(char32_t c) {
    return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x2028 && c <= 0x202E) ||
           (c >= 0x2066 && c <= 0x2069);
}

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

struct Decoded {
    char32_t code = 0;
    std::size_t length = 0; // 0: not a well-formed sequence
};

Decoded DecodeAt(std::string_view text, std::size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    for (const SequenceForm& form : kSequenceForms) {
        if ((lead & form.mask) != form.marker) {
            continue;
        }
        if (text.size() - at < form.length) {
            return {};
        }
        char32_t code = lead & static_cast<unsigned char>(~form.mask);
        for (std::size_t i = 1; i < form.length; ++i) {
            const auto next = static_cast<unsigned char>(text[at + i]);
            if ((next & kContinuationMask) != kContinuationMarker) {
                return {};
            }
            code = (code << kPayloadBits) | (next & kPayloadMask);
        }
        if (code < form.smallest || code > kLastCodePoint ||
            (code >= kFirstSurrogate && code <= kLastSurrogate)) {
            return {};
        }
        return {code, form.length};
    }
    return {};
}

void AppendHex(std::string& out, const char* format, unsigned value) {
    std::array<char, 16> buffer{};
    const int written = std::snprintf(buffer.data(), buffer.size(), format, value);
    out.append(buffer.data(), static_cast<std::size_t>(written));
}

} // namespace

std::string EscapeForTerminal(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const Decoded decoded = DecodeAt(text, at);
        if (decoded.length == 0) {
            AppendHex(out, "\\x%02X", static_cast<unsigned char>(text[at]));
            ++at;
            continue;
        }
        const char32_t c = decoded.code;
        if (c == '\\') {
            out += "\\\\";
        } else if (c < kFirstPrintable || c == kDelete) {
            AppendHex(out, "\\x%02X", static_cast<unsigned>(c));
        } else if ((c > kDelete && c <= kLastC1) || IsFormatting(c)) {
            AppendHex(out, "\\u%04X", static_cast<unsigned>(c));
        } else {
            out.append(text.substr(at, decoded.length));
        }
        at += decoded.length;
    }
    return out;
}

} // namespace cli
