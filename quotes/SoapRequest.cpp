/*
 * Builds the SOAP request for each operation by appending to one string: envelope and operation
 * start, then the parameters, then the matching end tags. The namespace and the instrument id pass
 * through AppendEscaped, which throws on what XML cannot carry, so an unwritable argument gives no
 * request at all. Element names and types are written as they are and have to be valid markup
 * already.
 */
#include "quotes/SoapRequest.h"

#include <array>
#include <charconv>
#include <string_view>

#include "base/Utf8.h"
#include "base/XmlText.h"
#include "quotes/ServiceErrors.h"

namespace quotes {

namespace {

// Declares the xsi and xsd prefixes that the parameters' type attributes use. The tags it leaves
// open, Envelope and Body, are closed by kDocumentEnd.
constexpr std::string_view kDocumentStart =
    "<?xml version=\"1.0\"?>\n"
    "<SOAP-ENV:Envelope"
    " xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\""
    " xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\""
    " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\""
    " xmlns:SOAP-ENC=\"http://schemas.xmlsoap.org/soap/encoding/\">"
    "<SOAP-ENV:Body SOAP-ENV:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\">";
constexpr std::string_view kDocumentEnd = "</SOAP-ENV:Body></SOAP-ENV:Envelope>";
// A fresh document has no NS prefix in use yet, so the first one generated is NS1.
constexpr std::string_view kOperationPrefix = "NS1";
constexpr std::string_view kClassIdParameter = "_MnClassID";
constexpr std::string_view kInstrumentIdParameter = "InstrumentId";
constexpr std::string_view kIntType = "xsd:int";
constexpr std::string_view kStringType = "xsd:string";
// Room for the fixed markup of a request, so that building it allocates once.
constexpr std::size_t kOverhead = 512;

// Enough for "-2147483648".
constexpr std::size_t kInt32TextLength = 12;

using Context = base::XmlContext;

constexpr char32_t kLastCodePoint = 0x10FFFF;

// The Char production of XML 1.0.
bool IsXmlChar(char32_t c) {
    // Leaves out the other control characters below 0x20, the surrogates D800 to DFFF, and FFFE
    // and FFFF.
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
           (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= kLastCodePoint);
}

// Length of the UTF-8 sequence at `at` when it is well-formed and encodes
// an XML character; 0 otherwise.
std::size_t XmlCharLength(std::string_view text, std::size_t at) {
    // Malformed bytes and a well-formed but forbidden character, such as a NUL, both give 0, so
    // the caller has one case to refuse.
    const base::Utf8Char decoded = base::DecodeUtf8At(text, at);
    return decoded.length != 0 && IsXmlChar(decoded.code) ? decoded.length : 0;
}

void AppendEscaped(std::string& out, std::string_view text, Context context) {
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = XmlCharLength(text, at);
        if (length == 0) {
            throw InvalidRequestError("Text cannot be written as XML: invalid UTF-8 or a "
                                      "character XML does not allow");
        }
        // The first byte is enough: the characters XML escapes are single ASCII bytes, while a
        // longer sequence starts above 0x7F and is copied whole.
        if (const char* reference = base::XmlReference(text[at], context)) {
            out += reference;
        } else {
            out.append(text.substr(at, length));
        }
        at += length;
    }
}

void AppendOperationStart(std::string& out, std::string_view serviceNamespace,
                          std::string_view operationName) {
    out += kDocumentStart;
    out += '<';
    out += kOperationPrefix;
    out += ':';
    out += operationName;
    out += " xmlns:";
    out += kOperationPrefix;
    out += "=\"";
    // Escaped for an attribute, so that a quotation mark in the namespace does not end the value
    // early.
    AppendEscaped(out, serviceNamespace, Context::Attribute);
    out += "\">";
}

void AppendOperationEnd(std::string& out, std::string_view operationName) {
    // Must get the same name as AppendOperationStart, or the tags do not match.
    out += "</";
    out += kOperationPrefix;
    out += ':';
    out += operationName;
    out += '>';
    out += kDocumentEnd;
}

void AppendParameterStart(std::string& out, std::string_view name, std::string_view type) {
    out += '<';
    out += name;
    out += " xsi:type=\"";
    out += type;
    out += "\">";
}

void AppendParameterEnd(std::string& out, std::string_view name) {
    out += "</";
    out += name;
    out += '>';
}

void AppendIntParameter(std::string& out, std::string_view name, std::int32_t value) {
    char digits[kInt32TextLength];
    // The buffer fits every int32, so to_chars cannot fail.
    const char* end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    AppendParameterStart(out, name, kIntType);
    // to_chars writes no terminating NUL, so the length comes from the end pointer: -42 gives
    // three characters.
    out.append(digits, static_cast<std::size_t>(end - digits));
    AppendParameterEnd(out, name);
}

} // namespace

std::string SoapActionFor(std::string_view serviceNamespace, std::string_view operationName) {
    // Joined with no separator: "urn:demo/" and "Get" give "urn:demo/Get", so the namespace has to
    // bring its own.
    std::string action(serviceNamespace);
    action += operationName;
    return action;
}

std::string EncodeMnGetQuotesRequest(std::string_view serviceNamespace, std::int32_t mnClassId) {
    std::string out;
    out.reserve(kOverhead + serviceNamespace.size());
    AppendOperationStart(out, serviceNamespace, kMnGetQuotesOperation);
    AppendIntParameter(out, kClassIdParameter, mnClassId);
    AppendOperationEnd(out, kMnGetQuotesOperation);
    return out;
}

std::string EncodeMnGetQuotesByInstrumentRequest(std::string_view serviceNamespace,
                                                 std::int32_t mnClassId,
                                                 std::string_view instrumentId) {
    std::string out;
    // Only a hint: escaping can make the id longer than its size here, and the string then grows
    // by itself.
    out.reserve(kOverhead + serviceNamespace.size() + instrumentId.size());
    AppendOperationStart(out, serviceNamespace, kMnGetQuotesByInstrumentOperation);
    AppendIntParameter(out, kClassIdParameter, mnClassId);
    AppendParameterStart(out, kInstrumentIdParameter, kStringType);
    AppendEscaped(out, instrumentId, Context::Text);
    AppendParameterEnd(out, kInstrumentIdParameter);
    AppendOperationEnd(out, kMnGetQuotesByInstrumentOperation);
    return out;
}

} // namespace quotes
