#pragma once

#include <array>
#include <cstddef>
#include <string_view>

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
};

} // namespace gateway
