#pragma once

#include <chrono>

// The deadlines the project's HTTP clients keep, so that a refused or silent
// server never hangs a program.
namespace base {

// The longest a connection may take to open, unless a setting says otherwise.
inline constexpr std::chrono::milliseconds kConnectDeadline{60000};

// The longest a request may take from sending to the end of its answer
// unless a setting says otherwise: long enough for a full quote list on a
// slow line, short enough that a server dripping bytes cannot hold a call for
// hours. A user may set from 1 s to kLongestRequestDeadline, a day, beyond
// which a request is as good as unbounded.
inline constexpr std::chrono::seconds kDefaultRequestDeadline{120};
inline constexpr std::chrono::seconds kLongestRequestDeadline{86400};

} // namespace base
