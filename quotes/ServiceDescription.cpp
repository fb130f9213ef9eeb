#include "quotes/ServiceDescription.h"

#include <array>
#include <fstream>
#include <sstream>

#include "quotes/AsciiText.h"
#include "quotes/ServiceErrors.h"
#include "quotes/XmlDocument.h"

namespace quotes {

namespace {

constexpr std::string_view kWsdlNamespace = "http://schemas.xmlsoap.org/wsdl/";
constexpr std::string_view kWsdlSoapNamespace = "http://schemas.xmlsoap.org/wsdl/soap/";
constexpr std::string_view kFileScheme = "file://";
constexpr std::string_view kLocalHost = "localhost";
constexpr std::array<std::string_view, 2> kNetworkSchemes = {"http://", "https://"};

std::string Quoted(std::string_view text) {
    std::string quoted = "'";
    quoted.append(text).append("'");
    return quoted;
}

// The file path of a location: a plain path or a file: URL on this machine.
std::string FilePathOf(const std::string& location) {
    for (const std::string_view scheme : kNetworkSchemes) {
        if (ascii::StartsWithIgnoringCase(location, scheme)) {
            throw ServiceError("Unable to read WSDL " + Quoted(location) +
                               " - only local files are read");
        }
    }
    std::string_view path = location;
    if (ascii::StartsWithIgnoringCase(path, kFileScheme)) {
        path.remove_prefix(kFileScheme.size());
        if (ascii::StartsWithIgnoringCase(path, kLocalHost)) {
            path.remove_prefix(kLocalHost.size());
        }
    }
    return std::string(path);
}

std::string ReadWholeFile(const std::string& location) {
    std::ifstream file(FilePathOf(location), std::ios::binary);
    std::ostringstream bytes;
    if (!file || !(bytes << file.rdbuf())) {
        throw ServiceError("Unable to read WSDL " + Quoted(location));
    }
    return std::move(bytes).str();
}

std::string_view AttributeOf(const xmlNode* element, std::string_view name) {
    const xmlAttr* attribute = xml::FindAttribute(element, name);
    return attribute == nullptr ? std::string_view() : xml::AttributeValue(attribute);
}

// The first child with this local name and namespace and, when `name` is
// given, this name attribute.
const xmlNode* FindChild(const xmlNode* parent, std::string_view localName,
                         std::string_view namespaceUri, std::string_view name = {}) {
    if (parent == nullptr) {
        return nullptr;
    }
    for (const xmlNode* child = xml::FirstElementChild(parent); child != nullptr;
         child = xml::NextElementSibling(child)) {
        if (xml::LocalName(child) == localName && xml::NamespaceUri(child) == namespaceUri &&
            (name.empty() || AttributeOf(child, "name") == name)) {
            return child;
        }
    }
    return nullptr;
}

// WSDL refers to a binding by a qualified name; its names all live in the
// one target namespace, so the local part identifies it.
std::string_view LocalPart(std::string_view qualifiedName) {
    const auto colon = qualifiedName.rfind(':');
    return colon == std::string_view::npos ? qualifiedName : qualifiedName.substr(colon + 1);
}

std::map<std::string, OperationBinding, std::less<>> ReadOperations(const xmlNode* definitions,
                                                                    const xmlNode* port) {
    std::map<std::string, OperationBinding, std::less<>> operations;
    const xmlNode* binding =
        FindChild(definitions, "binding", kWsdlNamespace, LocalPart(AttributeOf(port, "binding")));
    if (binding == nullptr) {
        return operations;
    }
    const std::string_view targetNamespace = AttributeOf(definitions, "targetNamespace");
    for (const xmlNode* operation = xml::FirstElementChild(binding); operation != nullptr;
         operation = xml::NextElementSibling(operation)) {
        if (xml::LocalName(operation) != "operation" ||
            xml::NamespaceUri(operation) != kWsdlNamespace) {
            continue;
        }
        OperationBinding entry;
        if (const xmlNode* soap = FindChild(operation, "operation", kWsdlSoapNamespace)) {
            entry.soapAction = AttributeOf(soap, "soapAction");
        }
        const xmlNode* body =
            FindChild(FindChild(operation, "input", kWsdlNamespace), "body", kWsdlSoapNamespace);
        const std::string_view bodyNamespace =
            body == nullptr ? std::string_view() : AttributeOf(body, "namespace");
        entry.namespaceUri = bodyNamespace.empty() ? targetNamespace : bodyNamespace;
        operations.emplace(AttributeOf(operation, "name"), std::move(entry));
    }
    return operations;
}

XmlDocument ParseDescription(const std::string& location) {
    const std::string bytes = ReadWholeFile(location);
    try {
        return XmlDocument::Parse(bytes);
    } catch (const XmlParseError& error) {
        throw ServiceError("Unable to read WSDL " + Quoted(location) + " - " + error.what());
    }
}

} // namespace

ServiceDescription ReadServiceDescription(const std::string& location, std::string_view serviceName,
                                          std::string_view portName) {
    const XmlDocument document = ParseDescription(location);
    const xmlNode* definitions = document.Root();
    if (xml::LocalName(definitions) != "definitions" ||
        xml::NamespaceUri(definitions) != kWsdlNamespace) {
        definitions = nullptr;
    }
    const xmlNode* port = FindChild(FindChild(definitions, "service", kWsdlNamespace, serviceName),
                                    "port", kWsdlNamespace, portName);
    const xmlNode* address = FindChild(port, "address", kWsdlSoapNamespace);
    ServiceDescription description;
    if (address != nullptr) {
        description.endpoint = AttributeOf(address, "location");
    }
    if (description.endpoint.empty()) {
        throw ServiceError("Unable to retrieve the URL endpoint for Service/Port " +
                           Quoted(serviceName) + "/" + Quoted(portName) + " from WSDL " +
                           Quoted(location));
    }
    description.operations = ReadOperations(definitions, port);
    return description;
}

} // namespace quotes
