/*
 * Turns the XML text of a SOAP 1.1 request into a SoapCall, or throws BadCallError with the
 * reason. ReadSoapCall parses the text into a libxml2 tree and walks from the envelope through the
 * body to the operation and its arguments, using small helpers that find elements by name. The
 * tree is freed on return, so everything the call keeps is copied out of it.
 */
#include "tools/quote-server/SoapCallReader.h"

#include <charconv>
#include <memory>

#include <libxml/parser.h>
#include <libxml/tree.h>

namespace quoteserver {

namespace {

using Document = std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)>;

constexpr std::string_view kEnvelopeNamespace = "http://schemas.xmlsoap.org/soap/envelope/";

// The local name without its prefix, so "soap:Body" reads as "Body". The view points into the tree
// and is valid only as long as the document.
std::string_view NameOf(const xmlNode* node) {
    return reinterpret_cast<const char*>(node->name);
}

// Steps over the whitespace and comments between elements; null in gives null out.
const xmlNode* FirstElement(const xmlNode* node) {
    while (node != nullptr && node->type != XML_ELEMENT_NODE) {
        node = node->next;
    }
    return node;
}

const xmlNode* ChildNamed(const xmlNode* parent, std::string_view name) {
    for (const xmlNode* child = FirstElement(parent->children); child != nullptr;
         child = FirstElement(child->next)) {
        if (NameOf(child) == name) {
            return child;
        }
    }
    return nullptr;
}

std::string TextOf(const xmlNode* node) {
    // libxml2 hands over a fresh copy of the text, which has to be released with xmlFree.
    std::unique_ptr<xmlChar, decltype(xmlFree)> text(xmlNodeGetContent(node), xmlFree);
    return text ? std::string(reinterpret_cast<const char*>(text.get())) : std::string();
}

} // namespace

SoapCall ReadSoapCall(std::string_view body) {
    Document document(xmlReadMemory(body.data(), static_cast<int>(body.size()), nullptr, nullptr,
                                    XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING),
                      &xmlFreeDoc);
    if (!document) {
        throw BadCallError("request is not well-formed XML");
    }
    const xmlNode* envelope = xmlDocGetRootElement(document.get());
    if (envelope == nullptr || NameOf(envelope) != "Envelope" || envelope->ns == nullptr ||
        reinterpret_cast<const char*>(envelope->ns->href) != kEnvelopeNamespace) {
        throw BadCallError("document element is not a SOAP 1.1 envelope");
    }
    const xmlNode* soapBody = ChildNamed(envelope, "Body");
    const xmlNode* operation = soapBody != nullptr ? FirstElement(soapBody->children) : nullptr;
    if (operation == nullptr) {
        throw BadCallError("request has no operation element");
    }
    SoapCall call;
    call.operation = std::string(NameOf(operation));
    if (call.operation != "MnGetQuotes" && call.operation != "MnGetQuotesByInstrument") {
        throw BadCallError("unknown operation " + call.operation);
    }
    const xmlNode* classId = ChildNamed(operation, "_MnClassID");
    const std::string classText = classId != nullptr ? TextOf(classId) : std::string();
    const auto [end, error] =
        std::from_chars(classText.data(), classText.data() + classText.size(), call.classId);
    // The whole text must be the number: "12a" stops after two of three characters and is refused,
    // as are a leading blank and a value out of range.
    if (classText.empty() || error != std::errc() || end != classText.data() + classText.size()) {
        throw BadCallError("_MnClassID is missing or not an int");
    }
    if (call.operation == "MnGetQuotesByInstrument") {
        const xmlNode* instrument = ChildNamed(operation, "InstrumentId");
        if (instrument == nullptr) {
            throw BadCallError("InstrumentId is missing");
        }
        call.instrumentId = TextOf(instrument);
    }
    return call;
}

} // namespace quoteserver
