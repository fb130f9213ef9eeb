#include "cli/TerminalText.h"

#include <array>
#include <cstdio>

#include "quotes/Utf8.h"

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

void AppendHex(std::string& out, const char* format, unsigned value) {
    std::array<char, 16> buffer{};
    const int written = std::snprintf(buffer.data(), buffer.size(), format, value);
    out.append(buffer.data(), static_cast<std::size_t>(written));
}

// Printable ASCII other than the backslash: copied as it is. Prices and
// instrument ids are all of it, so the decoding below is seldom reached.
bool IsPlainAscii(char byte) {
    const auto c = static_cast<unsigned char>(byte);
    return c >= kFirstPrintable && c < kDelete && c != '\\';
}

} // namespace

void AppendForTerminal(std::string& out, std::string_view text) {
    std::size_t at = 0;
    while (at < text.size() && IsPlainAscii(text[at])) {
        ++at;
    }
    out.append(text.substr(0, at));
    while (at < text.size()) {
        const quotes::Utf8Char decoded = quotes::DecodeUtf8At(text, at);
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
}

std::string EscapeForTerminal(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    AppendForTerminal(out, text);
    return out;
}

} // namespace cli
