/*
 * Builds SOAP answers as plain strings: ordinary ones with a chosen number of quotes, and
 * oversized ones that each repeat or stretch one construct. HostileAnswers grows the content up to
 * a byte budget, puts it into a shared envelope, and lets Padded bring every answer to the same
 * length as the last step. A shape therefore need not hit its budget exactly, but its overshoot
 * and its own tags have to fit in kEnvelopeRoom together with the envelope.
 */
#include "tests/support/HostileAnswers.h"

#include <cstdio>
#include <stdexcept>
#include <string_view>

namespace quotes::test {

namespace {

constexpr const char* kDeclaration = "<?xml version=\"1.0\"?>";
constexpr const char* kEnvelope =
    "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\" "
    "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
    "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\"><s:Body>";
// Declares the prefix m, which the item type m:mnQuote in QuoteAnswer relies on.
constexpr const char* kResponse =
    "<m:MnGetQuotesResponse xmlns:m=\"http://quotes.zorvel.example/mnPrices/\">";
constexpr const char* kResponseEnd = "</m:MnGetQuotesResponse>";
constexpr const char* kEnvelopeEnd = "</s:Body></s:Envelope>";
// Room left in every answer for its envelope, so that it can be padded to
// an exact size.
constexpr std::size_t kEnvelopeRoom = 1024;
// Keeps the unsigned subtractions in HostileAnswers from wrapping: at 65536 the budget is 64512
// bytes, more than the 50000 that the longest run of references takes.
constexpr std::size_t kSmallestSize = 64 * 1024;

// Siblings follow the return element inside the response; the targets of href references go there.
std::string Wrap(const std::string& returnElement, const std::string& siblings = {}) {
    return std::string(kDeclaration) + kEnvelope + kResponse + returnElement + siblings +
           kResponseEnd + kEnvelopeEnd;
}

// Whitespace after the XML declaration brings the answer to `total` bytes
// without adding a node: one byte past a power of two is where a buffer that
// grows by doubling is at its emptiest.
std::string Padded(std::string answer, std::size_t total) {
    // The spaces go in behind the declaration because XML allows nothing before it. An answer
    // already longer than the total is returned unchanged, so it would miss the common length.
    const std::size_t at = std::string_view(kDeclaration).size();
    if (answer.size() < total) {
        answer.insert(at, total - answer.size(), ' ');
    }
    return answer;
}

// The body's content as it is, without a response element.
std::string WrapBody(const std::string& content) {
    return std::string(kDeclaration) + kEnvelope + content + kEnvelopeEnd;
}

// Appends whole units until the length is reached, so the result can run over by up to one unit
// less a byte: 64512 bytes of the 11-byte "<i><a/></i>" become 5865 units, or 64515 bytes. The
// unit must not be empty, or the loop would not end.
std::string Repeat(const std::string& unit, std::size_t bytes) {
    std::string out;
    out.reserve(bytes + unit.size());
    while (out.size() < bytes) {
        out += unit;
    }
    return out;
}

} // namespace

std::string QuoteAnswer(std::size_t count) {
    std::string items;
    for (std::size_t i = 0; i < count; ++i) {
        char price[32];
        // Prices run from 1.00000 to 1.99600 and start again at item 997. The five fields of an
        // item share one price.
        std::snprintf(price, sizeof price, "%.5f", 1.0 + static_cast<double>(i % 997) / 1000.0);
        items += "<item xsi:type=\"m:mnQuote\"><MnInstrumentid xsi:type=\"xsd:string\">EURUSD"
                 "</MnInstrumentid>";
        for (const char* field : {"MnBid", "MnAsk", "MnHigh", "MnLow", "MnClose"}) {
            items +=
                std::string("<") + field + " xsi:type=\"xsd:double\">" + price + "</" + field + ">";
        }
        items += "</item>";
    }
    return Wrap("<return>" + items + "</return>");
}

std::vector<HostileAnswer> HostileAnswers(std::size_t size) {
    // The reference shapes hold 1000 and 2000 references besides their target.
    if (size < kSmallestSize) {
        throw std::invalid_argument("hostile answers need at least 64 KiB");
    }
    // Every answer is one byte longer than `size`.
    const std::size_t total = size + 1;
    const std::size_t bytes = size - kEnvelopeRoom;
    std::vector<HostileAnswer> answers;
    std::string attributes;
    // The counter keeps the names distinct, since XML forbids repeating an attribute within an
    // element.
    for (std::size_t i = 0; attributes.size() < bytes; ++i) {
        attributes += " a" + std::to_string(i) + "=\"\"";
    }
    answers.push_back(
        {"many attributes on one element", Wrap("<return><item" + attributes + "/></return>")});

    std::string names;
    for (std::size_t i = 0; names.size() < bytes; ++i) {
        names += "<n" + std::to_string(i) + "/>";
    }
    answers.push_back({"many distinct names", Wrap("<return><item>" + names + "</item></return>")});

    // Each three-byte tag opens one more level, so a budget of 64512 bytes nests 21504 deep. None
    // of them is closed before the end tag of MnInstrumentid.
    answers.push_back(
        {"deep nesting", Wrap("<return><item><MnInstrumentid>" + Repeat("<d>", bytes) +
                              "</MnInstrumentid></item>"
                              "</return>")});

    // The budget is split between references and their shared target. At the smallest size, 35000
    // bytes go to 34-byte references, 1030 of them, and the remaining 29512 to the text. Expanding
    // every reference would copy that text 1030 times.
    const std::string longText(bytes - 1000 * 35, 'X');
    answers.push_back(
        {"references to one long text",
         Wrap("<return>" + Repeat("<i><MnInstrumentid href=\"#b\"/></i>", 1000 * 35) + "</return>",
              "<b id=\"b\">" + longText + "</b>")});

    // The same split with 25-byte references: 50000 bytes hold exactly 2000, and at the smallest
    // size the number they share is a 1 followed by 14512 zeros.
    answers.push_back(
        {"references to one long number",
         Wrap("<return>" + Repeat("<i><MnBid href=\"#n\"/></i>", 2000 * 25) + "</return>",
              "<n id=\"n\">1" + std::string(bytes - 2000 * 25, '0') + "</n>")});

    // Reuses the shortened text from the reference shape, so padding makes up a larger part of
    // this answer.
    answers.push_back({"one long text", Wrap("<return><i><MnInstrumentid>" + longText +
                                             "</MnInstrumentid></i></return>")});

    answers.push_back(
        {"many empty items", Wrap("<return>" + Repeat("<item/>", bytes) + "</return>")});

    answers.push_back(
        {"many tiny records", Wrap("<return>" + Repeat("<i><a/></i>", bytes) + "</return>")});

    answers.push_back({"many elements between texts",
                       Wrap("<return><i><MnInstrumentid>" + Repeat("x<a/>", bytes) +
                            "</MnInstrumentid></i></return>")});

    answers.push_back(
        {"many comments and texts", Wrap("<return><i><MnInstrumentid>" + Repeat("x<!---->", bytes) +
                                         "</MnInstrumentid></i></return>")});

    // The smallest element there is, as items of the return element and as
    // the whole content of the body.
    answers.push_back({"one-letter items", Wrap("<return>" + Repeat("<i/>", bytes) + "</return>")});
    answers.push_back(
        {"one-letter elements in the body",
         std::string(kDeclaration) + kEnvelope + Repeat("<i/>", bytes) + kEnvelopeEnd});

    // Texts whose serialization is six times their size: every '"' of an
    // attribute in single quotes is written back as "&quot;".
    const std::string quotes = "<x a='" + std::string(bytes - 64, '"') + "'/>";
    answers.push_back({"price holding a quoted attribute",
                       Wrap("<return><i><MnBid>" + quotes + "</MnBid></i></return>")});
    answers.push_back({"instrument id by href to quotes",
                       Wrap("<return><i><MnInstrumentid href=\"#b\"/></i></return>",
                            "<b id=\"b\">" + quotes + "</b>")});
    answers.push_back({"fault with a large detail",
                       WrapBody("<s:Fault><faultcode>s:Server</faultcode><faultstring>x"
                                "</faultstring><detail>" +
                                quotes + "</detail></s:Fault>")});
    answers.push_back(
        {"fault with a long fault string",
         WrapBody("<s:Fault><faultcode>s:Server</faultcode><faultstring>" +
                  std::string(bytes - 64, 'f') + "</faultstring><detail/></s:Fault>")});
    // The response has no return element here, just two elements with other names.
    answers.push_back({"echoed element with quotes", Wrap("<a>" + quotes + "</a><b/>")});
    answers.push_back(
        {"one long price text",
         Wrap("<return><i><MnBid>" + std::string(bytes - 64, 'p') + "</MnBid></i></return>")});

    std::string namespaces;
    // Every item binds the same prefix to a different URI, so the number of namespaces grows with
    // the answer while the prefix stays one.
    for (std::size_t i = 0; namespaces.size() < bytes; ++i) {
        namespaces += "<i xmlns:p=\"" + std::to_string(i) + "\"/>";
    }
    answers.push_back({"many distinct namespaces", Wrap("<return>" + namespaces + "</return>")});

    // Padding once at the end gives all shapes the same size, so differences in cost between them
    // come from structure and not from length.
    for (HostileAnswer& answer : answers) {
        answer.body = Padded(std::move(answer.body), total);
    }
    return answers;
}

} // namespace quotes::test
