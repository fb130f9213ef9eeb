#pragma once

#include <string>
#include <string_view>

namespace base {

// Whether a character could act on a terminal or an editor rather than show:
// the C0 controls (tabs and line breaks among them), DEL, the C1 controls,
// the bidirectional marks, embeddings, overrides and isolates, and the two
// Unicode line breaks.
bool IsActingCharacter(char32_t c);

// How the escapes spell their hexadecimal digits: the companion's output in
// capitals, the gateway's log in small letters.
enum class HexDigits { Capital, Small };

// The text with every acting character written out as an escape (\xhh up to
// DEL, \uhhhh above), and every byte that is not UTF-8 as \xhh. A backslash
// is doubled, so the escapes cannot be forged. Texts from outside (an
// instrument id, a reason phrase, a fault string, a request's target) pass
// here before a terminal or a log shows them.
std::string EscapeForTerminal(std::string_view text, HexDigits digits = HexDigits::Capital);

// The same, appended to `out`: for output built row by row.
void AppendForTerminal(std::string& out, std::string_view text,
                       HexDigits digits = HexDigits::Capital);

} // namespace base
