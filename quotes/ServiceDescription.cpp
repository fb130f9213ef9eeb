/*
 * Turns a WSDL location into the endpoint and the per-operation bindings a call needs. FilePathOf
 * reduces the location to a local path, ReadWholeFile loads it within a size limit,
 * ParseDescription builds the XML tree, and ParseServiceDescription walks from definitions to
 * service, port and address, then from the port to its binding. A lookup that finds nothing gives
 * null, which the next lookup accepts, so a gap on the way to the address ends in one endpoint
 * error. Failures to read or parse are thrown as ServiceError.
 */
#include "quotes/ServiceDescription.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/XmlDocument.h"
#include "quotes/AsciiText.h"
#include "quotes/ServiceErrors.h"
#include "quotes/UrlText.h"

namespace quotes {

namespace {

constexpr std::string_view kWsdlNamespace = "http://schemas.xmlsoap.org/wsdl/";
// Both namespaces have an element named operation, so a lookup has to match the namespace as well
// as the local name.
constexpr std::string_view kWsdlSoapNamespace = "http://schemas.xmlsoap.org/wsdl/soap/";
constexpr std::string_view kFileScheme = "file:";
constexpr std::string_view kAuthorityStart = "//";
constexpr std::string_view kLocalHost = "localhost";
constexpr std::array<std::string_view, 2> kNetworkSchemes = {"http://", "https://"};
// A description is a few kilobytes; anything far larger is not one, and
// reading it whole would only cost memory.
constexpr std::size_t kMaxDescriptionSize = std::size_t{1} << 20;
constexpr std::size_t kReadChunk = 65536;
constexpr int kHexRadix = 16;

std::string Quoted(std::string_view text) {
    std::string quoted = "'";
    quoted.append(text).append("'");
    return quoted;
}

// A location in a text: without the user part a URL may carry.
std::string QuotedLocation(std::string_view location) {
    return Quoted(UrlWithoutUserInfo(location));
}

[[noreturn]] void ThrowUnreadable(const std::string& location, std::string_view reason = {}) {
    std::string text = "Unable to read WSDL " + QuotedLocation(location);
    if (!reason.empty()) {
        text.append(" - ").append(reason);
    }
    throw ServiceError(text);
}

// The value of a hex digit, or -1.
int HexValue(char c) {
    constexpr int kFirstLetterValue = 10;
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + kFirstLetterValue;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + kFirstLetterValue;
    }
    return -1;
}

// The path of a file URL with its percent escapes decoded.
std::string DecodedPath(const std::string& location, std::string_view path) {
    std::string decoded;
    for (std::size_t at = 0; at < path.size(); ++at) {
        if (path[at] != '%') {
            decoded += path[at];
            continue;
        }
        // An escape cut off by the end of the path counts as bad digits: in "a%2" low is -1. "%20"
        // gives 2 * 16 + 0 = 32, a space.
        const int high = at + 1 < path.size() ? HexValue(path[at + 1]) : -1;
        const int low = at + 2 < path.size() ? HexValue(path[at + 2]) : -1;
        // A NUL would cut the name short where the system reads it.
        if (high < 0 || low < 0 || (high == 0 && low == 0)) {
            ThrowUnreadable(location, "not a valid file URL");
        }
        decoded += static_cast<char>(high * kHexRadix + low);
        at += 2;
    }
    return decoded;
}

// The file path of a location: a plain path, or a file: URL (RFC 8089) of a
// file on this machine: file:/path, file:///path or file://localhost/path.
std::string FilePathOf(const std::string& location) {
    // Refused before the plain path case below, which would otherwise take a URL for a file name.
    for (const std::string_view scheme : kNetworkSchemes) {
        if (ascii::StartsWithIgnoringCase(location, scheme)) {
            ThrowUnreadable(location, "only local files are read");
        }
    }
    if (!ascii::StartsWithIgnoringCase(location, kFileScheme)) {
        // A plain path is used as it stands: percent signs, ? and # are ordinary characters in it.
        return location;
    }
    std::string_view path = std::string_view(location).substr(kFileScheme.size());
    // A query or fragment is no part of the file's name.
    path = path.substr(0, path.find_first_of("?#"));
    // From "//localhost/tmp/a.wsdl" the host is localhost and "/tmp/a.wsdl" remains; from
    // "///tmp/a.wsdl" the host is empty and the same path remains. A path with a single slash
    // skips this step.
    if (path.starts_with(kAuthorityStart)) {
        path.remove_prefix(kAuthorityStart.size());
        // Without a slash the host runs to the end, which leaves an empty path for the check below
        // to refuse.
        const auto hostEnd = std::min(path.find('/'), path.size());
        const std::string_view host = path.substr(0, hostEnd);
        if (!host.empty() && !ascii::EqualsIgnoringCase(host, kLocalHost)) {
            ThrowUnreadable(location, "only local files are read");
        }
        path.remove_prefix(hostEnd);
    }
    if (!path.starts_with('/')) {
        ThrowUnreadable(location, "not a valid file URL");
    }
    return DecodedPath(location, path);
}

// Owns an open descriptor and closes it when the scope ends, by return or by throw. It cannot be
// copied, since two owners would close the same descriptor twice. The descriptor must be a valid
// one: the destructor does not check.
class OpenFile {
public:
    explicit OpenFile(int descriptor)
        : m_descriptor(descriptor) {}
    ~OpenFile() { close(m_descriptor); }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    int descriptor() const { return m_descriptor; }

private:
    int m_descriptor;
};

// Reads a regular file of at most kMaxDescriptionSize bytes. A FIFO, a
// device or a folder is refused before anything is read from it.
std::string ReadWholeFile(const std::string& location) {
    const std::string path = FilePathOf(location);
    // Without O_NONBLOCK, opening a FIFO waits for a writer.
    const int descriptor = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (descriptor < 0) {
        ThrowUnreadable(location);
    }
    // From here on a throw closes the file too; the variable is there for its destructor.
    const OpenFile file(descriptor);
    struct stat status {};
    // Asks about the open descriptor, not the path, so the file measured is the file read even if
    // the name is replaced in between.
    if (fstat(descriptor, &status) != 0) {
        ThrowUnreadable(location);
    }
    if (!S_ISREG(status.st_mode)) {
        ThrowUnreadable(location, "not a regular file");
    }
    const std::string tooLarge = "larger than " + std::to_string(kMaxDescriptionSize) + " bytes";
    // An early refusal; the loop below counts the bytes it really gets. A file of exactly 1048576
    // bytes is still accepted.
    if (static_cast<std::uintmax_t>(status.st_size) > kMaxDescriptionSize) {
        ThrowUnreadable(location, tooLarge);
    }
    std::string bytes;
    std::array<char, kReadChunk> buffer{};
    for (;;) {
        const ssize_t got = read(descriptor, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            ThrowUnreadable(location);
        }
        // Only a read of zero bytes is the end; a short read just goes round again.
        if (got == 0) {
            return bytes;
        }
        // The file may have grown since it was measured.
        if (bytes.size() + static_cast<std::size_t>(got) > kMaxDescriptionSize) {
            ThrowUnreadable(location, tooLarge);
        }
        bytes.append(buffer.data(), static_cast<std::size_t>(got));
    }
}

std::string_view AttributeOf(const xmlNode* element, std::string_view name) {
    const xmlAttr* attribute = base::xml::FindAttribute(element, name);
    return attribute == nullptr ? std::string_view() : base::xml::AttributeValue(attribute);
}

// The first child with this local name and namespace and, when `name` is
// given, this name attribute.
const xmlNode* FindChild(const xmlNode* parent, std::string_view localName,
                         std::string_view namespaceUri, std::string_view name = {}) {
    // Accepting null lets lookups be nested without a check between them. An empty name matches
    // the first child of the right kind, whatever its name attribute says.
    if (parent == nullptr) {
        return nullptr;
    }
    for (const xmlNode* child = base::xml::FirstElementChild(parent); child != nullptr;
         child = base::xml::NextElementSibling(child)) {
        if (base::xml::LocalName(child) == localName &&
            base::xml::NamespaceUri(child) == namespaceUri &&
            (name.empty() || AttributeOf(child, "name") == name)) {
            return child;
        }
    }
    return nullptr;
}

// WSDL refers to a binding by a qualified name; its names all live in the
// one target namespace, so the local part identifies it.
std::string_view LocalPart(std::string_view qualifiedName) {
    // "tns:PricesSoap" gives "PricesSoap"; a name without a prefix is returned whole.
    const auto colon = qualifiedName.rfind(':');
    return colon == std::string_view::npos ? qualifiedName : qualifiedName.substr(colon + 1);
}

std::map<std::string, OperationBinding, std::less<>> ReadOperations(const xmlNode* definitions,
                                                                    const xmlNode* port) {
    std::map<std::string, OperationBinding, std::less<>> operations;
    const xmlNode* binding =
        FindChild(definitions, "binding", kWsdlNamespace, LocalPart(AttributeOf(port, "binding")));
    if (binding == nullptr) {
        // An empty map is no error here: BindingFor then falls back to its own SOAPAction and
        // namespace.
        return operations;
    }
    const std::string_view targetNamespace = AttributeOf(definitions, "targetNamespace");
    for (const xmlNode* operation = base::xml::FirstElementChild(binding); operation != nullptr;
         operation = base::xml::NextElementSibling(operation)) {
        if (base::xml::LocalName(operation) != "operation" ||
            base::xml::NamespaceUri(operation) != kWsdlNamespace) {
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
        // Stays empty when the description names neither; BindingFor then fills in its own.
        entry.namespaceUri = bodyNamespace.empty() ? targetNamespace : bodyNamespace;
        // emplace keeps the first entry when a name occurs twice.
        operations.emplace(AttributeOf(operation, "name"), std::move(entry));
    }
    return operations;
}

base::XmlDocument ParseDescription(std::string_view bytes, const std::string& location) {
    try {
        return base::XmlDocument::Parse(bytes);
    } catch (const base::XmlParseError& error) {
        // Callers then handle ServiceError alone and need not know the XML layer's own exception.
        throw ServiceError("Unable to read WSDL " + QuotedLocation(location) + " - " +
                           error.what());
    }
}

} // namespace

ServiceDescription ReadServiceDescription(const std::string& location, std::string_view serviceName,
                                          std::string_view portName) {
    return ParseServiceDescription(ReadWholeFile(location), location, serviceName, portName);
}

ServiceDescription ParseServiceDescription(std::string_view bytes, const std::string& location,
                                           std::string_view serviceName,
                                           std::string_view portName) {
    // The node pointers below point into this document, so it has to live to the end of the
    // function; what is returned is held in strings of its own.
    const base::XmlDocument document = ParseDescription(bytes, location);
    const xmlNode* definitions = document.Root();
    if (base::xml::LocalName(definitions) != "definitions" ||
        base::xml::NamespaceUri(definitions) != kWsdlNamespace) {
        // A root of another kind is treated as no root at all: the lookups below pass null along
        // and the endpoint check throws.
        definitions = nullptr;
    }
    const xmlNode* port = FindChild(FindChild(definitions, "service", kWsdlNamespace, serviceName),
                                    "port", kWsdlNamespace, portName);
    const xmlNode* address = FindChild(port, "address", kWsdlSoapNamespace);
    ServiceDescription description;
    if (address != nullptr) {
        description.endpoint = AttributeOf(address, "location");
    }
    // A missing address and an empty location attribute end here alike. Past this check port is
    // not null, so ReadOperations gets a real node.
    if (description.endpoint.empty()) {
        throw ServiceError("Unable to retrieve the URL endpoint for Service/Port " +
                           Quoted(serviceName) + "/" + Quoted(portName) + " from WSDL " +
                           QuotedLocation(location));
    }
    description.operations = ReadOperations(definitions, port);
    return description;
}

} // namespace quotes
