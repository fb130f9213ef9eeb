#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include <libxml/tree.h>

#include "base/XmlParseError.h"

namespace base {

// A document parsed from bytes that came from outside. Parsing never touches
// the network or the file system: a document type declaration is refused
// before anything it names is read, so neither external entities nor entity
// expansion can happen (SOAP messages carry no DTD anyway). Whitespace-only
// text nodes are kept; CDATA sections arrive as plain text.
class XmlDocument {
public:
    // Throws XmlParseError.
    static XmlDocument Parse(std::string_view bytes);

    // The document element, or nullptr.
    xmlNode* Root() const;
    xmlDoc* Get() const { return m_doc.get(); }

private:
    explicit XmlDocument(xmlDoc* doc);

    std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)> m_doc;
};

// Small read-only helpers over libxml2's tree.
namespace xml {

std::string_view LocalName(const xmlNode* node);
// Empty when the node has no namespace.
std::string_view NamespaceUri(const xmlNode* node);

// The attribute with this local name and namespace (empty: no namespace).
const xmlAttr* FindAttribute(const xmlNode* element, std::string_view localName,
                             std::string_view namespaceUri = {});
// The attribute's value. Without entities a value is one text node, so the
// view points into the document and lives as long as it does.
std::string_view AttributeValue(const xmlAttr* attribute);

// A text node of spaces, tabs and line ends only: formatting, not content.
bool IsBlankText(const xmlNode* node);
// True when the node has a child other than blank text.
bool HasContent(const xmlNode* node);

const xmlNode* FirstElementChild(const xmlNode* node);
const xmlNode* NextElementSibling(const xmlNode* node);

// The node serialized as XML, without formatting added.
std::string NodeXml(const xmlNode* node);
// The serializations of all child nodes, joined.
std::string ChildrenXml(const xmlNode* node);
// The concatenated text of the node and its descendants.
std::string TextContent(const xmlNode* node);

} // namespace xml

} // namespace base
