/*
 * Turns a request body into a SoapCall, or throws BadCallError with the reason. ReadSoapCall
 * parses the body and walks inward from the envelope to its Body, to the first element there and
 * to that element's parameters, with ChildNamed looking up children by name. The call is returned
 * only after the last check has passed, so a caller never gets a half-filled one.
 */
#include "gateway/SoapCallReader.h"

#include <charconv>
#include <optional>

#include "base/XmlTree.h"

namespace gateway {

namespace {

using base::XmlTree;

constexpr std::string_view kEnvelopeNamespace = "http://schemas.xmlsoap.org/soap/envelope/";
// Longer than any int in decimal, with room for surrounding spaces; a longer
// _MnClassID is not an int and is not copied.
constexpr std::size_t kClassIdText = 32;

// The first match wins, so a repeated parameter is ignored; prefixes and namespaces play no part,
// and grandchildren are not searched.
XmlTree::NodeId ChildNamed(const XmlTree& tree, XmlTree::NodeId parent, std::string_view name) {
    for (XmlTree::NodeId child = tree.FirstElementChild(parent); child != XmlTree::kNone;
         child = tree.NextElementSibling(child, parent)) {
        if (tree.LocalName(child) == name) {
            return child;
        }
    }
    return XmlTree::kNone;
}

} // namespace

SoapCall ReadSoapCall(std::string_view body) {
    // The bounded reader: no DTD, no entities, no network, and time and
    // memory linear in the body whatever its shape.
    std::optional<XmlTree> parsed;
    // parsed is declared outside the try so that the tree outlasts it, and only the parser's own
    // error is turned into a BadCallError.
    try {
        parsed = XmlTree::Parse(body);
    } catch (const base::XmlParseError& error) {
        throw BadCallError(std::string("request is not usable XML: ") + error.what());
    }
    const XmlTree& tree = *parsed;
    const XmlTree::NodeId envelope = tree.Root();
    if (envelope == XmlTree::kNone || tree.LocalName(envelope) != "Envelope" ||
        tree.NamespaceUri(envelope) != kEnvelopeNamespace) {
        throw BadCallError("document element is not a SOAP 1.1 envelope");
    }
    const XmlTree::NodeId soapBody = ChildNamed(tree, envelope, "Body");
    // A missing Body and an empty one both end as kNone; elements after the first are not looked
    // at.
    const XmlTree::NodeId operation =
        soapBody != XmlTree::kNone ? tree.FirstElementChild(soapBody) : XmlTree::kNone;
    if (operation == XmlTree::kNone) {
        throw BadCallError("request has no operation element");
    }
    SoapCall call;
    call.operation = std::string(tree.LocalName(operation));
    if (call.operation != "MnGetQuotes" && call.operation != "MnGetQuotesByInstrument") {
        throw BadCallError("unknown operation " + call.operation);
    }
    const XmlTree::NodeId classId = ChildNamed(tree, operation, "_MnClassID");
    std::string classText;
    const bool whole =
        classId != XmlTree::kNone && tree.AppendTextContent(classText, classId, kClassIdText);
    // The number must fill the text: "42" gives 42, "42x" stops at the x, and 2147483648 is out of
    // range for the 32-bit classId.
    const auto [end, error] =
        std::from_chars(classText.data(), classText.data() + classText.size(), call.classId);
    if (!whole || classText.empty() || error != std::errc() ||
        end != classText.data() + classText.size()) {
        throw BadCallError("_MnClassID is missing or not an int");
    }
    // For MnGetQuotes instrumentId stays empty.
    if (call.operation == "MnGetQuotesByInstrument") {
        const XmlTree::NodeId instrument = ChildNamed(tree, operation, "InstrumentId");
        if (instrument == XmlTree::kNone) {
            throw BadCallError("InstrumentId is missing");
        }
        tree.AppendTextContent(call.instrumentId, instrument);
    }
    return call;
}

} // namespace gateway
