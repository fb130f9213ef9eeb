#pragma once

#include <string>
#include <string_view>

namespace base {

enum class XmlContext { Text, Attribute };

// The reference that must stand for the character c in XML character data
// or in a double-quoted attribute value, or null where c may stand for
// itself. A CR is always a reference, since a reader would turn a literal
// one into a line feed; in an attribute, so are the tab and the line feed,
// which a reader would turn into spaces.
const char* XmlReference(char c, XmlContext context);

// The text with every such character replaced; the text's characters are
// not checked (a caller that takes text from outside checks it first).
void AppendXmlEscaped(std::string& out, std::string_view text, XmlContext context);

// The same as a new string, fit for both contexts.
std::string XmlEscape(std::string_view text);

} // namespace base
