#pragma once

#include <string>
#include <string_view>

namespace cli {

// The text with everything that could act on a terminal written out as an
// escape: control characters (C0, DEL, C1, which includes tabs and line
// breaks), bidirectional formatting characters, line and paragraph
// separators, and bytes that are not UTF-8. A backslash is doubled, so the
// escapes cannot be forged. Texts that come from the quote server (an
// instrument id, a reason phrase, a fault string) pass here before printing.
std::string EscapeForTerminal(std::string_view text);

// The same, appended to `out`: for output built row by row.
void AppendForTerminal(std::string& out, std::string_view text);

} // namespace cli
