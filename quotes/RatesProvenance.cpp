/*
 * Reads the provenance header in layers: the value is trimmed and split at semicolons, each piece
 * at spaces, and the last field of a piece at commas. The checks on source, date and id decide
 * what is kept: a bad source or date drops its group, a bad id drops only itself, and a value left
 * with no group gives nothing. The pieces are views into the caller's text; a ProvenanceGroup
 * copies what it holds into strings.
 */
#include "quotes/RatesProvenance.h"

#include <algorithm>
#include <chrono>

namespace quotes {

namespace {

constexpr std::string_view kSimulated = "simulated";
constexpr std::string_view kOutOfDate = "out-of-date";
constexpr std::size_t kMaxSourceLength = 8;
// An id is one of the answer's MnInstrumentid values; none is near this long.
constexpr std::size_t kMaxIdLength = 64;

bool IsSpace(char c) {
    return c == ' ' || c == '\t';
}

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && IsSpace(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsSpace(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// The pieces between separators; empty pieces are kept, so that a caller
// can refuse them.
std::vector<std::string_view> Split(std::string_view text, char separator) {
    // "A,,B" gives "A", "" and "B"; an empty text gives one empty piece, so the result is never
    // empty.
    std::vector<std::string_view> pieces;
    for (std::size_t start = 0;;) {
        const std::size_t end = text.find(separator, start);
        pieces.push_back(text.substr(start, end == std::string_view::npos ? end : end - start));
        if (end == std::string_view::npos) {
            return pieces;
        }
        start = end + 1;
    }
}

bool IsSourceName(std::string_view name) {
    return !name.empty() && name.size() <= kMaxSourceLength &&
           std::ranges::all_of(name, [](char c) { return c >= 'A' && c <= 'Z'; });
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

int Digits(std::string_view text) {
    // The text must hold digits only; IsDate passes at most four, so the value stays within 9999.
    int value = 0;
    for (const char c : text) {
        value = value * 10 + (c - '0');
    }
    return value;
}

// YYYY-MM-DD of a day that exists.
bool IsDate(std::string_view date) {
    static constexpr std::string_view kShape = "dddd-dd-dd";
    if (date.size() != kShape.size()) {
        return false;
    }
    for (std::size_t i = 0; i < date.size(); ++i) {
        if (kShape[i] == 'd' ? !IsDigit(date[i]) : date[i] != kShape[i]) {
            return false;
        }
    }
    const std::chrono::year_month_day day{
        std::chrono::year(Digits(date.substr(0, 4))),
        std::chrono::month(static_cast<unsigned>(Digits(date.substr(5, 2)))),
        std::chrono::day(static_cast<unsigned>(Digits(date.substr(8, 2))))};
    // The shape alone lets 2023-02-29 through; ok() refuses it, and accepts 2024-02-29.
    return day.ok();
}

// Visible ASCII without the header's own separators.
bool IsInstrumentId(std::string_view id) {
    return !id.empty() && id.size() <= kMaxIdLength && std::ranges::all_of(id, [](char c) {
        return c > ' ' && c < '\x7F' && c != ',' && c != ';';
    });
}

std::optional<ProvenanceGroup> ParseGroup(std::string_view text) {
    std::vector<std::string_view> fields = Split(text, ' ');
    // "ECB 2024-05-17 12,15" has three fields; the out-of-date word makes four. Two spaces in a
    // row give an empty field, which spoils the count or a later check.
    const bool outOfDate = fields.size() == 4 && fields[2] == kOutOfDate;
    if (fields.size() != 3 && !outOfDate) {
        return std::nullopt;
    }
    if (!IsSourceName(fields[0]) || !IsDate(fields[1])) {
        return std::nullopt;
    }
    ProvenanceGroup group{std::string(fields[0]), std::string(fields[1]), outOfDate, {}};
    // The ids come last in both forms. From "12,,15" the empty piece is refused and 12 and 15 are
    // kept.
    for (const std::string_view id : Split(fields.back(), ',')) {
        if (IsInstrumentId(id)) {
            group.ids.emplace_back(id);
        }
    }
    if (group.ids.empty()) {
        return std::nullopt;
    }
    return group;
}

} // namespace

const ProvenanceGroup* RatesProvenance::GroupOf(std::string_view instrumentId) const {
    for (const ProvenanceGroup& group : groups) {
        if (std::ranges::find(group.ids, instrumentId) != group.ids.end()) {
            // Points into groups, so it holds only while that vector is unchanged.
            return &group;
        }
    }
    return nullptr;
}

std::optional<RatesProvenance> ParseRatesProvenance(std::string_view value) {
    // Measured before trimming, so surrounding spaces count towards the limit.
    if (value.size() > kMaxRatesProvenanceLength) {
        return std::nullopt;
    }
    value = Trimmed(value);
    // Only as the whole value: "simulated" beside groups is a piece that does not parse and is
    // dropped.
    if (value == kSimulated) {
        return RatesProvenance{true, {}};
    }
    RatesProvenance provenance;
    for (const std::string_view piece : Split(value, ';')) {
        if (std::optional<ProvenanceGroup> group = ParseGroup(Trimmed(piece))) {
            provenance.groups.push_back(std::move(*group));
        }
    }
    if (provenance.groups.empty()) {
        return std::nullopt;
    }
    return provenance;
}

} // namespace quotes
