/*
 * Answers queries by walking index ranges in one flat node array. An element's namespace and
 * attribute nodes follow it directly, then its children, and its end index lies one past its last
 * descendant, so a whole subtree is skipped in one step. Names and namespaces are held as indexes
 * into tables. Returned views point into the tree's own storage and must not outlive it.
 */
#include "base/XmlTree.h"

#include <utility>

#include "base/TextKeys.h"
#include "base/XmlTreeImpl.h"

// The queries over a parsed tree. XmlTreeBuilder.cpp parses, XmlTreeWriter.cpp
// writes nodes back as XML.

namespace base {

using namespace detail;

XmlTree::XmlTree(std::unique_ptr<Impl> impl)
    : m_impl(std::move(impl)) {}
// Defined here, where Impl is complete, because unique_ptr needs the full type to destroy it.
XmlTree::XmlTree(XmlTree&&) noexcept = default;
XmlTree& XmlTree::operator=(XmlTree&&) noexcept = default;
XmlTree::~XmlTree() = default;

XmlTree::NodeId XmlTree::Root() const {
    return FirstElementChild(kDocument);
}

std::string_view XmlTree::LocalName(NodeId element) const {
    return m_impl->LocalName(element);
}

std::uint32_t XmlTree::LocalNameKey(NodeId element) const {
    const Node& n = m_impl->nodes[element];
    // One name index gives two keys, since the local name depends on whether a namespace applies:
    // index 5 gives 10 without one and 11 with one.
    return n.a * 2 + (n.b != 0 ? 1 : 0);
}

std::string_view XmlTree::NamespaceUri(NodeId element) const {
    // Index 0 is the empty namespace, so an element without one needs no special case.
    return m_impl->namespaces[m_impl->nodes[element].b];
}

XmlTree::NodeId XmlTree::FirstElementChild(NodeId node) const {
    const std::uint32_t end = m_impl->EndOf(node);
    for (std::uint32_t child = m_impl->FirstChild(node); child < end;
         child = m_impl->EndOf(child)) {
        if (KindOf(m_impl->nodes[child]) == ElementKind) {
            return child;
        }
    }
    return kNone;
}

XmlTree::NodeId XmlTree::NextElementSibling(NodeId element, NodeId parent) const {
    const std::uint32_t end = m_impl->EndOf(parent);
    // Starting past the element's subtree, single steps suffice: text, comments and processing
    // instructions take one node each, so the first element met is a sibling.
    for (std::uint32_t next = m_impl->nodes[element].end; next < end; ++next) {
        if (KindOf(m_impl->nodes[next]) == ElementKind) {
            return next;
        }
    }
    return kNone;
}

std::vector<XmlTree::NodeId> XmlTree::AncestorsOf(NodeId element) const {
    std::vector<NodeId> path;
    NodeId level = kDocument;
    while (true) {
        NodeId containing = kNone;
        for (NodeId child = FirstElementChild(level); child != kNone;
             child = NextElementSibling(child, level)) {
            // The strict comparison leaves out the element itself. With element 5 inside 3 (end 7)
            // inside 1 (end 9), the path is 1, 3; for the document element it is empty.
            if (child < element && element < m_impl->nodes[child].end) {
                containing = child;
                break;
            }
        }
        if (containing == kNone) {
            return path;
        }
        path.push_back(containing);
        level = containing;
    }
}

std::optional<std::string_view> XmlTree::Attribute(NodeId element, std::string_view localName,
                                                   std::string_view namespaceUri) const {
    const std::uint32_t children = m_impl->FirstChild(element);
    for (std::uint32_t i = element + 1; i < children; ++i) {
        const Node& n = m_impl->nodes[i];
        if (KindOf(n) != AttributeKind) {
            continue;
        }
        const NameEntry& name = m_impl->names[n.a];
        const std::uint32_t ns = n.head >> kKindBits;
        // An undeclared prefix has namespace 0 and stays part of the local name.
        const std::string_view local =
            ns != 0 ? name.qualified.substr(name.localStart) : name.qualified;
        if (local == localName && m_impl->namespaces[ns] == namespaceUri) {
            return m_impl->TextAt(n.end, n.b);
        }
    }
    return std::nullopt;
}

XmlTree::NodeId XmlTree::FindName(std::string_view name) const {
    const std::uint32_t found = m_impl->nameIds.Find(name);
    return found == TextIds::kAbsent ? kNone : found;
}

std::optional<std::string_view> XmlTree::AttributeNamed(NodeId element, NodeId name) const {
    if (name == kNone) {
        return std::nullopt;
    }
    const std::uint32_t children = m_impl->FirstChild(element);
    for (std::uint32_t i = element + 1; i < children; ++i) {
        const Node& n = m_impl->nodes[i];
        // Names are interned whole, prefix included, so comparing indexes cannot match a prefixed
        // attribute with an unprefixed name.
        if (KindOf(n) == AttributeKind && n.a == name) {
            return m_impl->TextAt(n.end, n.b);
        }
    }
    return std::nullopt;
}

bool XmlTree::HasChildNodes(NodeId element) const {
    return m_impl->FirstChild(element) < m_impl->EndOf(element);
}

bool XmlTree::HasContent(NodeId element) const {
    const std::uint32_t end = m_impl->EndOf(element);
    for (std::uint32_t child = m_impl->FirstChild(element); child < end;
         child = m_impl->EndOf(child)) {
        const Node& n = m_impl->nodes[child];
        // Comments and processing instructions count as content too.
        if (KindOf(n) != TextKind) {
            return true;
        }
        const std::string_view text = m_impl->TextAt(n.end, n.a);
        if (text.find_first_not_of(" \t\r\n") != std::string_view::npos) {
            return true;
        }
    }
    return false;
}

std::optional<std::string_view> XmlTree::SoleText(NodeId element) const {
    const std::uint32_t first = m_impl->FirstChild(element);
    // An empty element gives nullopt, not an empty view. An empty child element also spans one
    // node, hence the kind check below.
    if (first + 1 != m_impl->EndOf(element)) {
        return std::nullopt;
    }
    const Node& n = m_impl->nodes[first];
    if (KindOf(n) != TextKind) {
        return std::nullopt;
    }
    return m_impl->TextAt(n.end, n.a);
}

std::size_t XmlTree::AllocatedBytes() const {
    return m_impl->nodes.AllocatedBytes() + m_impl->text.capacity();
}

} // namespace base
