/*
 * Copies text to an output string while rewriting what a terminal might obey. AppendForTerminal
 * takes the leading run of plain ASCII in one piece, then decodes the rest a character at a time
 * and either copies it, doubles a backslash or writes a numeric escape. EscapeForTerminal does the
 * same into a fresh string.
 */
#include "base/TerminalText.h"

#include <string_view>

#include "base/Utf8.h"

namespace base {

namespace {

constexpr char32_t kFirstPrintable = 0x20;
constexpr char32_t kDelete = 0x7F;
constexpr char32_t kLastC1 = 0x9F;
constexpr char32_t kArabicLetterMark = 0x061C;
constexpr char32_t kLeftToRightMark = 0x200E;
constexpr char32_t kRightToLeftMark = 0x200F;
// Line and paragraph separators, then the embeddings and overrides.
constexpr char32_t kFirstSeparatorOrEmbedding = 0x2028;
constexpr char32_t kLastEmbedding = 0x202E;
constexpr char32_t kFirstIsolate = 0x2066;
constexpr char32_t kLastIsolate = 0x2069;
constexpr unsigned kNibbleBits = 4;
constexpr unsigned kNibbleMask = 0xF;

void AppendEscape(std::string& out, char kind, unsigned value, unsigned digitCount,
                  HexDigits digits) {
    const std::string_view hex =
        digits == HexDigits::Capital ? "0123456789ABCDEF" : "0123456789abcdef";
    out += '\\';
    out += kind;
    // Highest digit first. The end test sits inside the loop because shift is unsigned and would
    // wrap below zero; digitCount must be at least 1. The value 0x1B with two digits uses shifts 4
    // and 0.
    for (unsigned shift = (digitCount - 1) * kNibbleBits;; shift -= kNibbleBits) {
        out += hex[(value >> shift) & kNibbleMask];
        if (shift == 0) {
            break;
        }
    }
}

// Printable ASCII other than the backslash: copied as it is. Prices and
// instrument ids are all of it, so the decoding below is seldom reached.
bool IsPlainAscii(char byte) {
    const auto c = static_cast<unsigned char>(byte);
    return c >= kFirstPrintable && c < kDelete && c != '\\';
}

} // namespace

bool IsActingCharacter(char32_t c) {
    return c < kFirstPrintable || (c >= kDelete && c <= kLastC1) || c == kArabicLetterMark ||
           c == kLeftToRightMark || c == kRightToLeftMark ||
           (c >= kFirstSeparatorOrEmbedding && c <= kLastEmbedding) ||
           (c >= kFirstIsolate && c <= kLastIsolate);
}

void AppendForTerminal(std::string& out, std::string_view text, HexDigits digits) {
    std::size_t at = 0;
    while (at < text.size() && IsPlainAscii(text[at])) {
        ++at;
    }
    out.append(text.substr(0, at));
    while (at < text.size()) {
        const Utf8Char decoded = DecodeUtf8At(text, at);
        // A malformed byte is escaped alone and decoding resumes at the next one, so the bytes C3
        // 41 give \xC3 followed by a plain A.
        if (decoded.length == 0) {
            AppendEscape(out, 'x', static_cast<unsigned char>(text[at]), 2, digits);
            ++at;
            continue;
        }
        const char32_t c = decoded.code;
        // Tested first: a backslash is not an acting character and would otherwise be copied
        // singly.
        if (c == '\\') {
            out += "\\\\";
        } else if (!IsActingCharacter(c)) {
            out.append(text.substr(at, decoded.length));
        } else if (c <= kDelete) {
            AppendEscape(out, 'x', static_cast<unsigned>(c), 2, digits);
        } else {
            AppendEscape(out, 'u', static_cast<unsigned>(c), 4, digits);
        }
        at += decoded.length;
    }
}

std::string EscapeForTerminal(std::string_view text, HexDigits digits) {
    std::string out;
    out.reserve(text.size());
    AppendForTerminal(out, text, digits);
    return out;
}

} // namespace base
