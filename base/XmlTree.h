#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/XmlParseError.h"

namespace base {

// A read-only document parsed in one streaming pass from bytes that came from
// outside, kept as a flat array of 16-byte nodes in document order plus one
// block of UTF-8 text. Nothing of it costs more than linear time or a fixed
// multiple of the bytes: names and namespaces are looked up in sorted tables
// (TextKeys), duplicate attributes are found by the parser's keyed hash
// table, and a document is refused ("...needs more memory than its size
// allows", "...more than 4096 distinct names", "...more than 4096 distinct
// namespaces", "...deeper than 256 levels") before the parser's tables, the
// names, the namespaces or the nodes outgrow their budgets.
//
// Parsing never touches the network or the file system: a document type
// declaration is refused before anything it names is read, so neither
// external entities nor entity expansion can happen. Whitespace-only text is
// kept; CDATA sections and character references merge into plain text.
// Namespaces follow the lenient reading of common tree parsers: an element or
// attribute whose prefix is not declared keeps its whole name as local name
// and has no namespace.
class XmlTree {
public:
    using NodeId = std::uint32_t;
    static constexpr NodeId kNone = UINT32_MAX;
    // Deeper documents are refused, as the common tree parsers do.
    static constexpr std::size_t kMaxDepth = 256;

    // Throws XmlParseError.
    static XmlTree Parse(std::string_view bytes);

    XmlTree(XmlTree&&) noexcept;
    XmlTree& operator=(XmlTree&&) noexcept;
    ~XmlTree();

    // The document element, or kNone.
    NodeId Root() const;
    // The node whose element children hold the document element.
    static constexpr NodeId kDocument = 0;

    std::string_view LocalName(NodeId element) const;
    // Equal keys mean equal local names (equal names may differ in key): a
    // small index, below twice the names, for tables of what a name means.
    std::uint32_t LocalNameKey(NodeId element) const;
    // Empty when the element has no namespace.
    std::string_view NamespaceUri(NodeId element) const;

    NodeId FirstElementChild(NodeId node) const;
    // The next element child of parent after element, or kNone.
    NodeId NextElementSibling(NodeId element, NodeId parent) const;
    // The elements from the document element down to the parent of element.
    std::vector<NodeId> AncestorsOf(NodeId element) const;

    // The value of the attribute with this local name and namespace (empty:
    // none), or nullopt.
    std::optional<std::string_view> Attribute(NodeId element, std::string_view localName,
                                              std::string_view namespaceUri = {}) const;

    // The name of attributes that have no prefix, when any element or
    // attribute of the document is called so; kNone otherwise.
    NodeId FindName(std::string_view name) const;
    // The value of the unprefixed attribute of that name, or nullopt.
    std::optional<std::string_view> AttributeNamed(NodeId element, NodeId name) const;

    // True when the element has any child node.
    bool HasChildNodes(NodeId element) const;
    // True when the element has a child other than whitespace-only text.
    bool HasContent(NodeId element) const;
    // The text of the element's only child when that child is text.
    std::optional<std::string_view> SoleText(NodeId element) const;

    // Serializations append at most `limit` bytes to out, cut at the start of
    // a character, and return false when they were cut; the lengths are those
    // of the whole texts, measured without building them.
    static constexpr std::size_t kWhole = static_cast<std::size_t>(-1);

    // The element serialized as XML without formatting added.
    bool AppendNodeXml(std::string& out, NodeId element, std::size_t limit = kWhole) const;
    std::size_t NodeXmlLength(NodeId element) const;
    // The serializations of all child nodes, joined.
    bool AppendChildrenXml(std::string& out, NodeId element, std::size_t limit = kWhole) const;
    std::size_t ChildrenXmlLength(NodeId element) const;
    // The concatenated text of the element's descendants.
    bool AppendTextContent(std::string& out, NodeId element, std::size_t limit = kWhole) const;
    std::size_t TextContentLength(NodeId element) const;

    // Bytes held by the tree, for the memory bound's tests and benchmark.
    std::size_t AllocatedBytes() const;

    // The parsed nodes, text and names, shared by the files that build, query
    // and write the tree (XmlTreeImpl.h).
    struct Impl;

private:
    explicit XmlTree(std::unique_ptr<Impl> impl);

    std::unique_ptr<Impl> m_impl;
};

} // namespace base
