/*
 * Turns the bytes of a reference rates file, of one day or of many, into checked ReferenceRates.
 * Both entry points go through ParseDocument() and OuterCube(), which refuse a wrong document as a
 * whole, and then hand a day's Cube to ReadDay(). Parse() lets a failure in its one day reach the
 * caller, while ParseHistory() catches it, notes it and goes on with the next day. Nothing is kept
 * between calls.
 */
#include "gateway/EcbDailyFile.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>
#include <cmath>
#include <optional>
#include <set>
#include <string>

#include "base/XmlParseError.h"
#include "base/XmlTree.h"

namespace gateway {

namespace {

using base::XmlTree;

constexpr std::size_t kCodeLength = 3;
constexpr std::size_t kDateLength = 10;
// Rates carry a handful of digits; a longer number is not a rate.
constexpr std::size_t kMaxRateLength = 24;

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    // The size is tested first because std::equal reads as many characters of text as the prefix
    // has.
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
               // The cast matters for bytes above 127, which as negative chars would be undefined
               // input to std::tolower.
               return std::tolower(static_cast<unsigned char>(a)) ==
                      std::tolower(static_cast<unsigned char>(b));
           });
}

// Error pages of web servers and captive portals come as HTML.
bool LooksLikeHtml(std::string_view bytes) {
    const std::size_t start = bytes.find_first_not_of(" \t\r\n");
    if (start == std::string_view::npos) {
        return false;
    }
    const std::string_view head = bytes.substr(start);
    return StartsWithNoCase(head, "<!doctype html") || StartsWithNoCase(head, "<html");
}

bool IsCube(const XmlTree& tree, XmlTree::NodeId element) {
    // Compares the local name and the namespace, so the prefix the file chooses does not matter.
    return tree.LocalName(element) == "Cube" &&
           tree.NamespaceUri(element) == EcbDailyFile::kCubeNamespace;
}

// The first Cube child of a node, or kNone.
XmlTree::NodeId CubeChild(const XmlTree& tree, XmlTree::NodeId parent) {
    for (XmlTree::NodeId child = tree.FirstElementChild(parent); child != XmlTree::kNone;
         child = tree.NextElementSibling(child, parent)) {
        if (IsCube(tree, child)) {
            return child;
        }
    }
    return XmlTree::kNone;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// YYYY-MM-DD naming a day of the calendar.
bool IsDate(std::string_view text) {
    if (text.size() != kDateLength || text[4] != '-' || text[7] != '-') {
        return false;
    }
    for (std::size_t i : {0U, 1U, 2U, 3U, 5U, 6U, 8U, 9U}) {
        if (!IsDigit(text[i])) {
            return false;
        }
    }
    auto number = [&](std::size_t from, std::size_t length) {
        int value = 0;
        std::from_chars(text.data() + from, text.data() + from + length, value);
        return value;
    };
    const std::chrono::year_month_day day{std::chrono::year(number(0, 4)),
                                          std::chrono::month(static_cast<unsigned>(number(5, 2))),
                                          std::chrono::day(static_cast<unsigned>(number(8, 2)))};
    // ok() knows month lengths and leap years: 2024-02-29 passes, 2023-02-29 and 2024-13-01 do
    // not.
    return day.ok();
}

bool IsCurrencyCode(std::string_view text) {
    return text.size() == kCodeLength &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
}

// Digits with an optional fraction: no sign, exponent, spaces or words such
// as "inf", so that only what the publisher writes is read.
std::optional<double> ParseRate(std::string_view text) {
    const std::size_t point = text.find('.');
    // Without a point, find() gives npos and substr() takes the whole text. "1.0850" splits into
    // "1" and "0850"; ".5" and "5." each leave an empty part and are refused, as is "1.2.3", whose
    // fraction still holds a point.
    const std::string_view whole = text.substr(0, point);
    const std::string_view fraction =
        point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
    if (text.size() > kMaxRateLength || whole.empty() ||
        (point != std::string_view::npos && fraction.empty()) ||
        !std::all_of(whole.begin(), whole.end(), IsDigit) ||
        !std::all_of(fraction.begin(), fraction.end(), IsDigit)) {
        return std::nullopt;
    }
    double value = 0.0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Digits alone can still spell zero, so "0.00" gets as far as this test and is refused by it.
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value) ||
        value <= 0.0) {
        return std::nullopt;
    }
    return value;
}

// The checks shared by both files up to the outer Cube, which it returns.
XmlTree::NodeId OuterCube(const XmlTree& tree) {
    const XmlTree::NodeId envelope = tree.Root();
    if (envelope == XmlTree::kNone || tree.LocalName(envelope) != "Envelope" ||
        tree.NamespaceUri(envelope) != EcbDailyFile::kEnvelopeNamespace) {
        throw RatesFileError("the document is not a reference rates envelope");
    }
    // This is kNone when the envelope has no Cube; both callers report that as a file without
    // rates.
    return CubeChild(tree, envelope);
}

XmlTree ParseDocument(std::string_view bytes, std::size_t maxBytes) {
    // The order decides which message is given: the HTML test runs before the parser, so that a
    // web page is named as one instead of failing as malformed XML. The size test keeps larger
    // input from the parser altogether.
    if (bytes.find_first_not_of(" \t\r\n") == std::string_view::npos) {
        throw RatesFileError("the file is empty");
    }
    if (bytes.size() > maxBytes) {
        throw RatesFileError("the file is larger than " + std::to_string(maxBytes) + " bytes");
    }
    if (LooksLikeHtml(bytes)) {
        throw RatesFileError("an HTML page came instead of the rates file");
    }
    try {
        return XmlTree::Parse(bytes);
    } catch (const base::XmlParseError& error) {
        throw RatesFileError(std::string("the file is not well-formed XML: ") + error.what());
    }
}

// One day's Cube: its date and its currencies.
ReferenceRates ReadDay(const XmlTree& tree, XmlTree::NodeId day) {
    ReferenceRates rates;
    const std::optional<std::string_view> time = tree.Attribute(day, "time");
    if (!time || !IsDate(*time)) {
        throw RatesFileError("the rates carry no valid date");
    }
    rates.date = *time;
    // The first bad entry throws, so a day comes back whole or not at all; elements other than
    // Cube are passed over.
    for (XmlTree::NodeId cube = tree.FirstElementChild(day); cube != XmlTree::kNone;
         cube = tree.NextElementSibling(cube, day)) {
        if (!IsCube(tree, cube)) {
            continue;
        }
        const std::optional<std::string_view> currency = tree.Attribute(cube, "currency");
        const std::optional<std::string_view> rateText = tree.Attribute(cube, "rate");
        // The figures are units per euro, so an entry for EUR would list the base against itself.
        if (!currency || !IsCurrencyCode(*currency) || *currency == "EUR") {
            throw RatesFileError("a rate names no valid currency");
        }
        const std::optional<double> rate = rateText ? ParseRate(*rateText) : std::nullopt;
        if (!rate) {
            throw RatesFileError("the rate of " + std::string(*currency) +
                                 " is not a positive number");
        }
        // emplace() leaves an existing entry as it is and says so in second, which is how a repeat
        // is noticed.
        if (!rates.perEuro.emplace(std::string(*currency), *rate).second) {
            throw RatesFileError(std::string(*currency) + " is listed twice");
        }
    }
    if (rates.perEuro.empty()) {
        throw RatesFileError("the file holds no rates");
    }
    return rates;
}

} // namespace

bool IsCalendarDate(std::string_view text) {
    return IsDate(text);
}

ReferenceRates EcbDailyFile::Parse(std::string_view bytes) {
    const XmlTree tree = ParseDocument(bytes, kMaxBytes);
    const XmlTree::NodeId outer = OuterCube(tree);
    const XmlTree::NodeId day = outer == XmlTree::kNone ? XmlTree::kNone : CubeChild(tree, outer);
    if (day == XmlTree::kNone) {
        throw RatesFileError("the file holds no rates");
    }
    // Starts after the first day and looks only for a second Cube; other siblings are ignored.
    for (XmlTree::NodeId other = tree.NextElementSibling(day, outer); other != XmlTree::kNone;
         other = tree.NextElementSibling(other, outer)) {
        if (IsCube(tree, other)) {
            throw RatesFileError("the file holds more than one day");
        }
    }
    return ReadDay(tree, day);
}

EcbDailyFile::History EcbDailyFile::ParseHistory(std::string_view bytes) {
    const XmlTree tree = ParseDocument(bytes, kMaxHistoryBytes);
    const XmlTree::NodeId outer = OuterCube(tree);
    if (outer == XmlTree::kNone) {
        throw RatesFileError("the file holds no rates");
    }
    History history;
    // Holds the dates of accepted days only: a refused day does not claim its date, and a later
    // valid day of the same date is still taken.
    std::set<std::string, std::less<>> dates;
    std::size_t count = 0;
    for (XmlTree::NodeId day = tree.FirstElementChild(outer); day != XmlTree::kNone;
         day = tree.NextElementSibling(day, outer)) {
        if (!IsCube(tree, day)) {
            continue;
        }
        // Refused days count too. The test stands outside the try block, so the 401st day ends the
        // whole reading instead of being noted as one refused day.
        if (++count > kMaxHistoryDays) {
            throw RatesFileError("the file holds more than " + std::to_string(kMaxHistoryDays) +
                                 " days");
        }
        // Copied ahead of the try block because the handler needs it when ReadDay() has returned
        // nothing; a missing attribute gives an empty text, which IsDate() rejects.
        const std::string date(tree.Attribute(day, "time").value_or(std::string_view()));
        try {
            ReferenceRates rates = ReadDay(tree, day);
            if (!dates.insert(rates.date).second) {
                throw RatesFileError("the day is listed twice");
            }
            history.days.push_back(std::move(rates));
        } catch (const RatesFileError& error) {
            // The date is shown only when it is one, so that no text of the
            // file's reaches the log unchecked.
            history.refused.push_back((IsDate(date) ? date : std::string("a day")) + ": " +
                                      error.what());
        }
    }
    // Only a file without a day Cube fails here. When every day was refused, the caller gets an
    // empty days list and the reasons in refused.
    if (count == 0) {
        throw RatesFileError("the file holds no rates");
    }
    return history;
}

} // namespace gateway
