/*
 * Turns the text of a JSON rates list into checked NbuRate values, or throws RatesFileError with
 * the reason. ParseNbuRates first turns away blank, oversized and HTML input, then lets the
 * rapidjson reader push one token at a time into an EntryCollector. The collector follows the
 * nesting depth and the last key, fills one entry per object and checks it when that object
 * closes. The first problem ends the walk, so a caller gets the whole list or none of it.
 */
#include "gateway/NbuRatesFile.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <rapidjson/error/en.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>

namespace gateway {

namespace {

// The bank's answers nest two deep (an array of flat objects); a little
// room is left for members it may add.
constexpr int kMaxDepth = 8;
// The depth while an entry's own members are read: the outer array makes it 1, the object inside
// it 2.
constexpr int kEntryDepth = 2;
constexpr std::size_t kCodeLength = 3;
constexpr std::size_t kMaxFieldLength = 64;
// The iterative parser keeps nesting off the call stack, so deeply nested input cannot overflow
// it. Invalid UTF-8 in a string becomes a parse error.
constexpr unsigned kParseFlags = rapidjson::kParseIterativeFlag |
                                 rapidjson::kParseValidateEncodingFlag |
                                 rapidjson::kParseFullPrecisionFlag;

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// DD.MM.YYYY naming a day of the calendar, as YYYY-MM-DD.
std::optional<std::string> IsoDate(std::string_view text) {
    // The length is checked first, since the lines below index up to text[9].
    if (text.size() != 10 || text[2] != '.' || text[5] != '.') {
        return std::nullopt;
    }
    for (std::size_t i : {0U, 1U, 3U, 4U, 6U, 7U, 8U, 9U}) {
        if (!IsDigit(text[i])) {
            return std::nullopt;
        }
    }
    // Reads digits already checked above: for "05.03.2024", number(6, 4) is 2024, number(3, 2) is
    // 3 and number(0, 2) is 5, which gives "2024-03-05".
    auto number = [&](std::size_t from, std::size_t length) {
        unsigned value = 0;
        for (std::size_t i = from; i < from + length; ++i) {
            value = value * 10 + static_cast<unsigned>(text[i] - '0');
        }
        return value;
    };
    const std::chrono::year_month_day day{std::chrono::year(static_cast<int>(number(6, 4))),
                                          std::chrono::month(number(3, 2)),
                                          std::chrono::day(number(0, 2))};
    // Digits alone do not make a date: 29.02.2024 passes, 29.02.2023 and 01.13.2024 do not.
    if (!day.ok()) {
        return std::nullopt;
    }
    char iso[40];
    std::snprintf(iso, sizeof iso, "%04u-%02u-%02u", number(6, 4), number(3, 2), number(0, 2));
    return std::string(iso);
}

bool IsCode(std::string_view text) {
    return text.size() == kCodeLength &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
}

// Collects the entries as the reader walks the document; returning false
// stops the reader, with the reason kept here.
class EntryCollector {
public:
    std::vector<NbuRate> entries;
    std::string problem;

    bool StartArray() {
        // Only the outermost array is the list. An array directly inside it is refused, while one
        // deeper down is a member's value and is just walked through.
        if (m_depth == 0) {
            m_sawArray = true;
        } else if (m_depth == 1) {
            return Fail("an entry of the list is not an object");
        }
        return Enter();
    }
    bool EndArray(rapidjson::SizeType) { return Leave(); }
    bool StartObject() {
        if (m_depth == 0) {
            return Fail("the document is not a list of rates");
        }
        // Starts each entry blank, so that a missing field cannot keep the previous entry's value.
        if (m_depth == 1) {
            m_entry = Entry{};
        }
        return Enter();
    }
    bool Key(const char* text, rapidjson::SizeType length, bool) {
        // Keys of nested objects are passed over, so their members never count as the entry's own.
        if (m_depth == kEntryDepth) {
            m_key.assign(text, length);
        }
        return true;
    }
    bool EndObject(rapidjson::SizeType) {
        // Finish() runs before Leave(), while the depth still tells an entry from an object nested
        // in it.
        if (m_depth == kEntryDepth && !Finish()) {
            return false;
        }
        return Leave();
    }

    bool Null() { return Scalar(); }
    bool Bool(bool) { return Scalar(); }
    // The reader picks the callback by the number's form: 41 comes through Uint, 41.5 through
    // Double. All of them end in Number() as a double.
    bool Int(int value) { return Number(value); }
    bool Uint(unsigned value) { return Number(value); }
    bool Int64(std::int64_t value) { return Number(static_cast<double>(value)); }
    bool Uint64(std::uint64_t value) { return Number(static_cast<double>(value)); }
    bool Double(double value) { return Number(value); }
    bool RawNumber(const char*, rapidjson::SizeType, bool) { return Scalar(); }
    // Only the code and the date are taken from strings. A rate written as "41.5" in quotes is
    // ignored here, and Finish() then refuses the entry for having no rate.
    bool String(const char* text, rapidjson::SizeType length, bool) {
        if (m_depth == 0) {
            return Fail("the document is not a list of rates");
        }
        if (m_depth != kEntryDepth) {
            return Scalar();
        }
        const std::string_view value(text, length);
        if (m_key == "cc" || m_key == "exchangedate") {
            if (value.size() > kMaxFieldLength) {
                return Fail("an entry's " + m_key + " is too long");
            }
            (m_key == "cc" ? m_entry.code : m_entry.date) = std::string(value);
        }
        return true;
    }

    bool sawArray() const { return m_sawArray; }

private:
    // Optional fields tell an absent member from a zero one. A key that comes twice keeps its last
    // value.
    struct Entry {
        std::optional<std::string> code;
        std::optional<std::string> date;
        std::optional<double> rate;
        std::optional<double> units;
    };

    // Counts before comparing, so depth 8 is still accepted and 9 fails.
    bool Enter() {
        if (++m_depth > kMaxDepth) {
            return Fail("the file is nested deeper than " + std::to_string(kMaxDepth) + " levels");
        }
        return true;
    }
    bool Leave() {
        --m_depth;
        return true;
    }
    bool Fail(std::string reason) {
        problem = std::move(reason);
        return false;
    }
    bool Scalar() {
        if (m_depth == 0) {
            return Fail("the document is not a list of rates");
        }
        if (m_depth == 1) {
            return Fail("an entry of the list is not an object");
        }
        return true;
    }
    bool Number(double value) {
        if (m_depth != kEntryDepth) {
            return Scalar();
        }
        if (m_key == "rate") {
            m_entry.rate = value;
        } else if (m_key == "units") {
            m_entry.units = value;
        }
        return true;
    }
    bool Finish() {
        // The code is checked first because the later messages name it.
        if (!m_entry.code || !IsCode(*m_entry.code)) {
            return Fail("an entry names no valid currency");
        }
        const std::string& code = *m_entry.code;
        if (!m_entry.rate || !std::isfinite(*m_entry.rate) || *m_entry.rate <= 0.0) {
            return Fail("the rate of " + code + " is not a positive number");
        }
        const std::optional<std::string> date =
            m_entry.date ? IsoDate(*m_entry.date) : std::nullopt;
        if (!date) {
            return Fail("the rate of " + code + " carries no valid date");
        }
        int units = 1;
        // Absent units mean 1. The range is checked before the cast, so the value fits an int: 100
        // passes, 0 and 1.5 do not.
        if (m_entry.units) {
            constexpr double kMostUnits = 1e6;
            const double value = *m_entry.units;
            if (value < 1.0 || value > kMostUnits || value != std::floor(value)) {
                return Fail("the units of " + code + " are not a whole number");
            }
            units = static_cast<int>(value);
        }
        entries.push_back(NbuRate{code, *m_entry.rate, units, *date});
        return true;
    }

    int m_depth = 0;
    bool m_sawArray = false;
    std::string m_key;
    Entry m_entry;
};

// The size check keeps std::equal within text, and the casts are needed because std::tolower is
// undefined for negative char values.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) ==
                      std::tolower(static_cast<unsigned char>(b));
           });
}

} // namespace

std::vector<NbuRate> ParseNbuRates(std::string_view json) {
    const std::size_t start = json.find_first_not_of(" \t\r\n");
    if (start == std::string_view::npos) {
        throw RatesFileError("the file is empty");
    }
    if (json.size() > kNbuMaxBytes) {
        throw RatesFileError("the file is larger than " + std::to_string(kNbuMaxBytes) + " bytes");
    }
    // Error pages of web servers and captive portals come as HTML.
    const std::string_view head = json.substr(start);
    if (StartsWithNoCase(head, "<!doctype html") || StartsWithNoCase(head, "<html")) {
        throw RatesFileError("an HTML page came instead of the rates file");
    }
    // Reads by length, so json needs no terminating null. It gets the whole text rather than head,
    // so error offsets count from the first byte of the input.
    rapidjson::MemoryStream stream(json.data(), json.size());
    rapidjson::Reader reader;
    EntryCollector collector;
    const rapidjson::ParseResult result = reader.Parse<kParseFlags>(stream, collector);
    // Looked at before the parse result: a collector that stops the reader also makes the result
    // an error, whose general text would hide the real reason.
    if (!collector.problem.empty()) {
        throw RatesFileError(collector.problem);
    }
    if (result.IsError()) {
        throw RatesFileError(std::string("the file is not valid JSON: ") +
                             rapidjson::GetParseError_En(result.Code()) + " (at byte " +
                             std::to_string(result.Offset()) + ")");
    }
    if (!collector.sawArray()) {
        throw RatesFileError("the document is not a list of rates");
    }
    // An empty array is valid JSON and reaches this point without an error.
    if (collector.entries.empty()) {
        throw RatesFileError("the file holds no rates");
    }
    // A member of a local is not moved on return by itself; without std::move the vector would be
    // copied.
    return std::move(collector.entries);
}

} // namespace gateway
