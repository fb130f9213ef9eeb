#include "gateway/SoapCallReader.h"

#include <charconv>
#include <optional>

#include "base/XmlDocument.h"

namespace gateway {

namespace {

constexpr std::string_view kEnvelopeNamespace = "http://schemas.xmlsoap.org/soap/envelope/";

const xmlNode* ChildNamed(const xmlNode* parent, std::string_view name) {
    for (const xmlNode* child = base::xml::FirstElementChild(parent); child != nullptr;
         child = base::xml::NextElementSibling(child)) {
        if (base::xml::LocalName(child) == name) {
            return child;
        }
    }
    return nullptr;
}

} // namespace

SoapCall ReadSoapCall(std::string_view body) {
    // The client's own safe parser: no DTD, no entities, no network.
    std::optional<base::XmlDocument> document;
    try {
        document = base::XmlDocument::Parse(body);
    } catch (const base::XmlParseError& error) {
        throw BadCallError(std::string("request is not usable XML: ") + error.what());
    }
    const xmlNode* envelope = document->Root();
    if (envelope == nullptr || base::xml::LocalName(envelope) != "Envelope" ||
        base::xml::NamespaceUri(envelope) != kEnvelopeNamespace) {
        throw BadCallError("document element is not a SOAP 1.1 envelope");
    }
    const xmlNode* soapBody = ChildNamed(envelope, "Body");
    const xmlNode* operation =
        soapBody != nullptr ? base::xml::FirstElementChild(soapBody) : nullptr;
    if (operation == nullptr) {
        throw BadCallError("request has no operation element");
    }
    SoapCall call;
    call.operation = std::string(base::xml::LocalName(operation));
    if (call.operation != "MnGetQuotes" && call.operation != "MnGetQuotesByInstrument") {
        throw BadCallError("unknown operation " + call.operation);
    }
    const xmlNode* classId = ChildNamed(operation, "_MnClassID");
    const std::string classText =
        classId != nullptr ? base::xml::TextContent(classId) : std::string();
    const auto [end, error] =
        std::from_chars(classText.data(), classText.data() + classText.size(), call.classId);
    if (classText.empty() || error != std::errc() || end != classText.data() + classText.size()) {
        throw BadCallError("_MnClassID is missing or not an int");
    }
    if (call.operation == "MnGetQuotesByInstrument") {
        const xmlNode* instrument = ChildNamed(operation, "InstrumentId");
        if (instrument == nullptr) {
            throw BadCallError("InstrumentId is missing");
        }
        call.instrumentId = base::xml::TextContent(instrument);
    }
    return call;
}

} // namespace gateway
