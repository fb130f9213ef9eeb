#pragma once

#include <cstddef>
#include <exception>

class QString;

namespace ui {

// The longest cause the connection message shows, in characters, with the
// ellipsis that marks a cut.
inline constexpr std::size_t kMaxShownCauseLength = 200;

// The service's own word on a failed request (its fault string, or the
// status line of an HTTP error answer) as the connection message shows it:
// the whitespace around it trimmed, every control and bidirectional
// formatting character written as an escape, and cut, on a character's
// boundary, to kMaxShownCauseLength characters. Empty when the failure
// carries no such word: a refused or timed-out connection, a name that does
// not resolve, an answer that cannot be read.
QString ConnectionCause(const std::exception& error);

} // namespace ui
