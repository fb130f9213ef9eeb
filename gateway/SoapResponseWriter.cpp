/*
 * Builds the XML answers as plain strings, with no document tree. The answer writers put together
 * the contents of the SOAP body, and Envelope wraps them and declares the namespaces. The
 * GetQuotesResponse overloads converge on the one that takes optional slots, where an empty slot
 * becomes a nil item. Fields writes a record's contents alike for inline and multi-reference
 * encoding; only the element around them differs. Envelope inserts its body unescaped, so text has
 * to go through XmlEscape before it gets there.
 */
#include "gateway/SoapResponseWriter.h"

#include <array>
#include <charconv>

#include "base/XmlText.h"
#include "gateway/ServiceDescription.h"

namespace gateway {

namespace {

using base::XmlEscape;

// Both constants begin with a blank so that they can follow a tag name directly. The prefix tns is
// not among these, because its namespace is known only at run time; Envelope adds it.
constexpr std::string_view kNamespaces =
    " xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\""
    " xmlns:soapenc=\"http://schemas.xmlsoap.org/soap/encoding/\""
    " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\""
    " xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\"";
constexpr std::string_view kEncodingStyle =
    " soap:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\"";
// Counted from the first slot, so indexes 2, 5 and 8 go out as nil when nilItems is on.
constexpr std::size_t kNilEvery = 3;
constexpr std::size_t kNumberBufferSize = 32;

std::string Number(double value) {
    std::array<char, kNumberBufferSize> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    return std::string(buffer.data(), result.ptr);
}

std::string Fields(const quotes::mnQuote& quote) {
    std::string xml = "<MnInstrumentid xsi:type=\"xsd:string\">" + XmlEscape(quote.MnInstrumentid) +
                      "</MnInstrumentid>";
    // The array fixes the order of the price elements. The names are literals and need no
    // escaping, unlike the instrument id above.
    const std::pair<const char*, double> prices[] = {{"MnBid", quote.MnBid},
                                                     {"MnAsk", quote.MnAsk},
                                                     {"MnHigh", quote.MnHigh},
                                                     {"MnLow", quote.MnLow},
                                                     {"MnClose", quote.MnClose}};
    for (const auto& [name, value] : prices) {
        xml += std::string("<") + name + " xsi:type=\"xsd:double\">" + Number(value) + "</" + name +
               ">";
    }
    return xml;
}

std::string Id(std::size_t number) {
    return "id" + std::to_string(number);
}

} // namespace

SoapResponseWriter::SoapResponseWriter(std::string serviceNamespace)
    : m_namespace(std::move(serviceNamespace)) {}

std::string SoapResponseWriter::Envelope(std::string_view body) const {
    return std::string("<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope") +
           std::string(kNamespaces) + " xmlns:tns=\"" + XmlEscape(m_namespace) + "\"><soap:Body" +
           std::string(kEncodingStyle) + ">" + std::string(body) + "</soap:Body></soap:Envelope>";
}

std::string SoapResponseWriter::GetQuotesResponse(const std::vector<quotes::mnQuote>& quotes,
                                                  const EncodingOptions& options) const {
    // Each quote is copied into a filled slot, so nil items can then come only from nilItems.
    return GetQuotesResponse(
        std::vector<std::optional<quotes::mnQuote>>(quotes.begin(), quotes.end()), options);
}

std::string SoapResponseWriter::GetQuotesResponse(std::initializer_list<quotes::mnQuote> quotes,
                                                  const EncodingOptions& options) const {
    // Naming the vector type picks the overload above; a braced list here would choose this one
    // again.
    return GetQuotesResponse(std::vector<quotes::mnQuote>(quotes), options);
}

std::string
SoapResponseWriter::GetQuotesResponse(const std::vector<std::optional<quotes::mnQuote>>& quotes,
                                      const EncodingOptions& options) const {
    // The size counts nil items too: three slots with one empty still declare mnQuote[3].
    const std::string arrayType =
        " soapenc:arrayType=\"tns:mnQuote[" + std::to_string(quotes.size()) + "]\"";
    std::string items;
    std::string records;
    for (std::size_t i = 0; i < quotes.size(); ++i) {
        // Both branches below dereference the slot, so an empty one has to be caught here first.
        if (!quotes[i] || (options.nilItems && i % kNilEvery == kNilEvery - 1)) {
            items += "<mnQuote xsi:nil=\"true\"/>";
        } else if (options.multiReference) {
            // id1 is the array; records follow from id2.
            const std::string id = Id(i + 2);
            // A nil item still uses up its number: slots filled, empty, filled give the references
            // id2 and id4, and each record carries the id of its own slot.
            items += "<Item href=\"#" + id + "\"/>";
            records += "<tns:mnQuote id=\"" + id + "\" xsi:type=\"tns:mnQuote\">" +
                       Fields(*quotes[i]) + "</tns:mnQuote>";
        } else {
            items += "<mnQuote xsi:type=\"tns:mnQuote\">" + Fields(*quotes[i]) + "</mnQuote>";
        }
    }
    if (!options.multiReference) {
        return Envelope("<tns:MnGetQuotesResponse><MnGetQuotesResult xsi:type=\"soapenc:Array\"" +
                        arrayType + ">" + items + "</MnGetQuotesResult></tns:MnGetQuotesResponse>");
    }
    // The result element only points at id1. The array and then the records follow the response
    // element inside the Body, so each href refers to something further on.
    return Envelope("<tns:MnGetQuotesResponse><MnGetQuotesResult href=\"#" + Id(1) +
                    "\"/></tns:MnGetQuotesResponse><soapenc:Array id=\"" + Id(1) + "\"" +
                    arrayType + ">" + items + "</soapenc:Array>" + records);
}

std::string
SoapResponseWriter::GetQuotesByInstrumentResponse(const std::optional<quotes::mnQuote>& quote,
                                                  const EncodingOptions& options) const {
    static constexpr std::string_view kOpen = "<tns:MnGetQuotesByInstrumentResponse>";
    static constexpr std::string_view kClose = "</tns:MnGetQuotesByInstrumentResponse>";
    // Tested before the encoding, since without a quote there is no record to refer to or to
    // dereference.
    if (!quote) {
        return Envelope(std::string(kOpen) + "<MnGetQuotesByInstrumentResult xsi:nil=\"true\"/>" +
                        std::string(kClose));
    }
    if (options.multiReference) {
        // Here id1 is the record itself, as there is no array to take that number.
        return Envelope(std::string(kOpen) + "<MnGetQuotesByInstrumentResult href=\"#" + Id(1) +
                        "\"/>" + std::string(kClose) + "<tns:mnQuote id=\"" + Id(1) +
                        "\" xsi:type=\"tns:mnQuote\">" + Fields(*quote) + "</tns:mnQuote>");
    }
    return Envelope(std::string(kOpen) +
                    "<MnGetQuotesByInstrumentResult xsi:type=\"tns:mnQuote\">" + Fields(*quote) +
                    "</MnGetQuotesByInstrumentResult>" + std::string(kClose));
}

// The soap prefix is added here, so "Client" is sent as soap:Client. Both texts are escaped, which
// lets a message quote part of a request without breaking the document.
std::string SoapResponseWriter::Fault(std::string_view faultCode,
                                      std::string_view faultString) const {
    return Envelope("<soap:Fault><faultcode>soap:" + XmlEscape(faultCode) +
                    "</faultcode><faultstring>" + XmlEscape(faultString) +
                    "</faultstring><detail/></soap:Fault>");
}

// Not wrapped in Envelope: a service description is not a SOAP message.
std::string SoapResponseWriter::ServiceDescription(std::string_view endpointUrl) const {
    return ServiceDescriptionText(m_namespace, endpointUrl);
}

} // namespace gateway
