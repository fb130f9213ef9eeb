#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "gateway/ReferenceRates.h"

namespace gateway {

// The central bank's daily reference rates file: a gesmes:Envelope whose
// Cube holds one Cube with a time attribute, which holds one
// Cube currency="..." rate="..." per currency against the euro.
class EcbDailyFile {
public:
    static constexpr std::string_view kEnvelopeNamespace = "http://www.gesmes.org/xml/2002-08-01";
    static constexpr std::string_view kCubeNamespace =
        "http://www.ecb.int/vocabulary/2002-08-01/eurofxref";
    // The real file is under 2 KiB; anything far beyond is not that file.
    static constexpr std::size_t kMaxBytes = std::size_t{64} * 1024;
    // The currencies of a usual day's file: what a first file, with no
    // earlier set to compare with, is measured against.
    static constexpr std::array<std::string_view, 30> kUsualCurrencies{
        "USD", "JPY", "BGN", "CZK", "DKK", "GBP", "HUF", "PLN", "RON", "SEK",
        "CHF", "ISK", "NOK", "TRY", "AUD", "BRL", "CAD", "CNY", "HKD", "IDR",
        "ILS", "INR", "KRW", "MXN", "MYR", "NZD", "PHP", "SGD", "THB", "ZAR"};

    // Reads the file with the bounded parser of the quote client (no document
    // type, no entities, memory in proportion to the bytes). Throws
    // RatesFileError for anything but a well-formed file of one day with at
    // least one currency, no currency twice and every rate a positive finite
    // decimal number.
    static ReferenceRates Parse(std::string_view bytes);

    // The file of the last 90 days has the same shape with one day Cube per
    // publication day (about 64, some 70 KiB in all). The cap leaves room for
    // more currencies and wider formatting, yet keeps the parser's memory,
    // which grows with the bytes, within a few MiB.
    static constexpr std::size_t kMaxHistoryBytes = std::size_t{512} * 1024;
    // More days than a year's publications is not that file.
    static constexpr std::size_t kMaxHistoryDays = 400;

    struct History {
        // In the file's order (the publisher writes the newest first).
        std::vector<ReferenceRates> days;
        // One line for each day that was refused: its date where it has one,
        // and why. A refused day is left out, never mended.
        std::vector<std::string> refused;
    };
    // Reads the file of many days. The envelope and its outer Cube are
    // checked as for the daily file, and throw RatesFileError; each day is
    // checked as a daily set is, and a day that fails (or repeats a date) is
    // refused alone.
    static History ParseHistory(std::string_view bytes);
};

// YYYY-MM-DD naming a day of the calendar.
bool IsCalendarDate(std::string_view text);

} // namespace gateway
