/*
 * Replaces the characters XML would misread with references and copies everything else unchanged.
 * AppendXmlEscaped asks XmlReference about each byte, and XmlEscape wraps it for a new string.
 */
#include "base/XmlText.h"

namespace base {

const char* XmlReference(char c, XmlContext context) {
    const bool attribute = context == XmlContext::Attribute;
    switch (c) {
    case '&':
        return "&amp;";
    case '<':
        return "&lt;";
    case '>':
        return "&gt;";
    case '\r':
        return "&#13;";
    case '"':
        return attribute ? "&quot;" : nullptr;
    case '\t':
        return attribute ? "&#9;" : nullptr;
    case '\n':
        return attribute ? "&#10;" : nullptr;
    default:
        return nullptr;
    }
}

void AppendXmlEscaped(std::string& out, std::string_view text, XmlContext context) {
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (const char* reference = XmlReference(text[i], context)) {
            // The run before a reference is copied in one piece: for "a<b" this appends "a", start
            // becomes 2, and the final append adds "b".
            out.append(text.substr(start, i - start));
            out.append(reference);
            start = i + 1;
        }
    }
    out.append(text.substr(start));
}

std::string XmlEscape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    // Attribute escapes everything Text does and more.
    AppendXmlEscaped(out, text, XmlContext::Attribute);
    return out;
}

} // namespace base
