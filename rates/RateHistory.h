#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace rates {

// The rate of a pair on one calendar day (UTC).
struct HistoryDay {
    std::chrono::sys_days date;
    double rate = 0;

    bool operator==(const HistoryDay&) const = default;
};

// An answer of the history service that is not a history: its text says
// what is wrong and on which line.
class HistoryFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads the history service's answer: one "YYYY-MM-DD,rate" line a day,
// oldest first, each date a real calendar day after the one before, each
// rate a positive decimal number (digits, optionally a point and digits,
// optionally an exponent). Lines end with LF or CRLF, the last one may lack
// its end, and a first line "date,rate" may name the columns. An empty body
// is an empty history. More than maxDays days, or anything else, throws
// HistoryFormatError: a value that cannot be read is never guessed.
std::vector<HistoryDay> ParseHistory(std::string_view body, std::size_t maxDays);

// "2025-03-14".
std::string DateText(std::chrono::sys_days date);

// The days of a history that fall in the last `span` calendar days up to and
// including `today`: the span the history service counts.
std::span<const HistoryDay> LastDays(std::span<const HistoryDay> days, int span,
                                     std::chrono::sys_days today);

// The first and last days, and the days of the lowest and highest rates
// (the earliest of equal ones).
struct HistorySummary {
    HistoryDay first;
    HistoryDay last;
    HistoryDay lowest;
    HistoryDay highest;
};

// Nothing for an empty history.
std::optional<HistorySummary> Summarize(std::span<const HistoryDay> days);

} // namespace rates
