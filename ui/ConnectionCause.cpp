#include "ui/ConnectionCause.h"

#include <algorithm>
#include <string>
#include <string_view>

#include <QString>

#include "base/TerminalText.h"
#include "base/Utf8.h"
#include "quotes/ServiceErrors.h"

namespace ui {

namespace {

constexpr std::string_view kEllipsis = "\u2026";

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && IsSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

// Characters of well-formed UTF-8: the bytes that start one.
std::size_t CharacterCount(std::string_view text) {
    std::size_t count = 0;
    for (const char byte : text) {
        if ((static_cast<unsigned char>(byte) & 0xC0U) != 0x80U)
            ++count;
    }
    return count;
}

} // namespace

QString ConnectionCause(const std::exception& error) {
    const auto* serviceError = dynamic_cast<const quotes::ServiceError*>(&error);
    if (serviceError == nullptr)
        return {};
    const std::string cause = serviceError->serviceCause();
    const std::string_view text = Trimmed(cause);
    // Escaped one character at a time, so that a cut never splits an escape
    // and a long fault string is escaped no further than the cut.
    std::string shown;
    std::size_t shownLength = 0;
    // Where the text is cut if it does not fit whole: the last place with
    // room left for the ellipsis.
    std::size_t cutAt = 0;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = std::max<std::size_t>(base::DecodeUtf8At(text, at).length, 1);
        const std::size_t before = shown.size();
        base::AppendForTerminal(shown, text.substr(at, length));
        shownLength += CharacterCount(std::string_view(shown).substr(before));
        if (shownLength > kMaxShownCauseLength) {
            shown.resize(cutAt);
            shown.append(kEllipsis);
            break;
        }
        if (shownLength < kMaxShownCauseLength)
            cutAt = shown.size();
        at += length;
    }
    return QString::fromUtf8(shown.data(), static_cast<qsizetype>(shown.size()));
}

} // namespace ui
