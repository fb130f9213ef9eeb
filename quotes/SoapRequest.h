#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quotes {

inline constexpr std::string_view kMnGetQuotesOperation = "MnGetQuotes";
inline constexpr std::string_view kMnGetQuotesByInstrumentOperation = "MnGetQuotesByInstrument";

// The SOAPAction of an operation: the service namespace immediately followed
// by the operation's name, no separator added.
std::string SoapActionFor(std::string_view serviceNamespace, std::string_view operationName);

// The request documents, byte for byte: XML declaration without encoding, the
// SOAP 1.1 envelope with its four namespace declarations, the encoding style on
// the body, the operation element declaring its own NS1 prefix, unqualified
// typed parameters, no whitespace between elements. UTF-8, no byte-order mark.
std::string EncodeMnGetQuotesRequest(std::string_view serviceNamespace, std::int32_t mnClassId);
// Throws InvalidRequestError when instrumentId is not valid UTF-8 or holds a
// character that XML 1.0 cannot carry (most control characters).
std::string EncodeMnGetQuotesByInstrumentRequest(std::string_view serviceNamespace,
                                                 std::int32_t mnClassId,
                                                 std::string_view instrumentId);

} // namespace quotes
