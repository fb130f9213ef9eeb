#pragma once

#include <string_view>

#include "quotes/mnQuote.h"

namespace quotes {

// Response decoding of the two operations. The body is parsed in one pass
// without network or file access and without entities (see XmlTree), in time
// linear in its size and memory a small multiple of it; every element reached
// through references is decoded once. decimalSeparator is the locale's: a
// price's first "." is replaced by it before it is read.
//
// Throws MalformedResponseError (not XML, not a SOAP 1.1 envelope, no result
// element, a price that is not a number, with the conversion's text) or
// SoapFault (the body holds a Fault, whatever the HTTP status): every failure
// is a ServiceError. A failure delivers nothing: records decoded before it
// are discarded.
//
// Every text built from the answer (instrument ids, serialized children, the
// texts of messages and faults) is charged to one budget of twice the
// answer's size before it is allocated; beyond it the answer is refused.
// Answer text carried by a message, a fault's string, code, actor and detail
// included, is cut past 64 KiB at a character's start and ends in "...".

// An empty array when the body has no element child or the array no items;
// nil items are null slots; items referring to one record share it.
ArrayOfMnQuote DecodeMnGetQuotesResponse(std::string_view body, char decimalSeparator);

// Null when the response element holds no return element or a nil one.
QuoteSlot DecodeMnGetQuotesByInstrumentResponse(std::string_view body, char decimalSeparator);

} // namespace quotes
