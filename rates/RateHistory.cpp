/*
 * Turns the text of a rate history into dated rates, and cuts and summarises such lists.
 * ParseHistory splits the body into lines and hands the fields to ReadDate and ReadRate, which
 * return nothing for bad text; Refuse then throws with the line number, so one bad line discards
 * the whole answer. The rising dates enforced there are what LastDays needs for its two forward
 * scans, and Summarize for taking the ends as first and last day.
 */
#include "rates/RateHistory.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace rates {

namespace {

constexpr std::string_view kColumnNames = "date,rate";
constexpr std::size_t kDateLength = 10; // YYYY-MM-DD
// No history rate needs more: the longest of the window's own rate texts
// is well below it, and a longer one can only be a fault.
constexpr std::size_t kMaxRateLength = 32;

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

[[noreturn]] void Refuse(std::size_t line, const std::string& what) {
    throw HistoryFormatError("line " + std::to_string(line) + ": " + what);
}

// Checks nothing itself: ReadDate has already made sure of the digits, and four at most cannot
// overflow an int.
int Digits(std::string_view text) {
    int value = 0;
    for (const char c : text)
        value = value * 10 + (c - '0');
    return value;
}

std::optional<std::chrono::sys_days> ReadDate(std::string_view text) {
    // The length is tested first, which keeps the fixed positions below within the text.
    if (text.size() != kDateLength || text[4] != '-' || text[7] != '-')
        return std::nullopt;
    for (const std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9}) {
        if (!IsDigit(text[i]))
            return std::nullopt;
    }
    const std::chrono::year_month_day date{std::chrono::year(Digits(text.substr(0, 4))),
                                           std::chrono::month(Digits(text.substr(5, 2))),
                                           std::chrono::day(Digits(text.substr(8, 2)))};
    // Without this test the conversion below would carry surplus days over: 2025-02-30 would
    // become 2 March.
    if (!date.ok())
        return std::nullopt;
    return std::chrono::sys_days(date);
}

// digits [. digits] [(e|E) [+|-] digits]: no sign, no spaces, no "inf" or
// "nan", no hexadecimal, which from_chars alone would take.
bool IsDecimalNumber(std::string_view text) {
    std::size_t i = 0;
    // Moves the shared position past a run of digits and fails on an empty run, so "1.", ".5" and
    // "1e" are all refused.
    const auto digits = [&] {
        const std::size_t start = i;
        while (i < text.size() && IsDigit(text[i]))
            ++i;
        return i > start;
    };
    if (!digits())
        return false;
    if (i < text.size() && text[i] == '.') {
        ++i;
        if (!digits())
            return false;
    }
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            ++i;
        if (!digits())
            return false;
    }
    // Anything left over, such as a space or a second comma, makes the text invalid.
    return i == text.size();
}

std::optional<double> ReadRate(std::string_view text) {
    if (text.size() > kMaxRateLength || !IsDecimalNumber(text))
        return std::nullopt;
    double rate = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), rate);
    // The grammar alone lets through "0.0" and "1e999"; the first is stopped by the sign test, the
    // second by the range error of from_chars.
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(rate) ||
        rate <= 0)
        return std::nullopt;
    return rate;
}

} // namespace

std::vector<HistoryDay> ParseHistory(std::string_view body, std::size_t maxDays) {
    std::vector<HistoryDay> days;
    std::size_t lineNumber = 0;
    while (!body.empty()) {
        ++lineNumber;
        const std::size_t end = body.find('\n');
        std::string_view line = body.substr(0, end);
        // Without a line feed the rest was the last line. The npos case must be kept apart, since
        // npos + 1 wraps to 0 and the same body would be read for ever.
        body = end == std::string_view::npos ? std::string_view() : body.substr(end + 1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (lineNumber == 1 && line == kColumnNames)
            continue;
        const std::size_t comma = line.find(',');
        if (comma == std::string_view::npos)
            Refuse(lineNumber, "not a date and a rate");
        const std::optional<std::chrono::sys_days> date = ReadDate(line.substr(0, comma));
        if (!date)
            Refuse(lineNumber, "not a date of the form YYYY-MM-DD");
        const std::optional<double> rate = ReadRate(line.substr(comma + 1));
        if (!rate)
            Refuse(lineNumber, "not a positive decimal rate");
        // Equal dates are refused as well as earlier ones; gaps between days are allowed.
        if (!days.empty() && *date <= days.back().date)
            Refuse(lineNumber, "not after the day before it");
        // Tested before adding, so exactly maxDays days pass and the next one throws.
        if (days.size() == maxDays)
            Refuse(lineNumber, "more than " + std::to_string(maxDays) + " days");
        days.push_back({*date, *rate});
    }
    return days;
}

std::string DateText(std::chrono::sys_days date) {
    const std::chrono::year_month_day ymd(date);
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(ymd.year()),
                  static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()));
    return text;
}

std::span<const HistoryDay> LastDays(std::span<const HistoryDay> days, int span,
                                     std::chrono::sys_days today) {
    // Today is itself one of the days, hence the minus one: a span of 7 on 2025-03-14 starts at
    // 2025-03-08.
    const std::chrono::sys_days first = today - std::chrono::days(span - 1);
    std::size_t start = 0;
    while (start < days.size() && days[start].date < first)
        ++start;
    std::size_t end = start;
    while (end < days.size() && days[end].date <= today)
        ++end;
    // A view into the caller's days, which must outlive it; empty when no day falls in the range.
    return days.subspan(start, end - start);
}

std::optional<HistorySummary> Summarize(std::span<const HistoryDay> days) {
    if (days.empty())
        return std::nullopt;
    // All four start as real days of the list, and the strict comparisons below keep the earliest
    // of equal rates.
    HistorySummary summary{days.front(), days.back(), days.front(), days.front()};
    for (const HistoryDay& day : days) {
        if (day.rate < summary.lowest.rate)
            summary.lowest = day;
        if (day.rate > summary.highest.rate)
            summary.highest = day;
    }
    return summary;
}

} // namespace rates
