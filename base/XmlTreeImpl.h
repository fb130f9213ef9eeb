#pragma once

// The parsed form of an XmlTree, shared by the files that build it (from
// expat), query it and write it back as XML.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/TextKeys.h"
#include "base/XmlTree.h"

namespace base {
namespace detail {

inline constexpr const char* kTooLarge = "The document is too large";
inline constexpr const char* kTooCostly = "The document needs more memory than its size allows";

enum Kind : std::uint32_t {
    DocumentKind,
    ElementKind,
    AttributeKind,
    NamespaceKind,
    TextKind,
    CommentKind,
    PiKind
};
constexpr std::uint32_t kKindBits = 3;
constexpr std::uint32_t kKindMask = (1U << kKindBits) - 1;

// Element: head = kind | attributes << 3 (declarations, then attributes,
// follow the element), end = one past its last descendant, a = name, b = ns.
// Attribute: head = kind | ns << 3, end = value offset, a = name, b = length.
// Namespace declaration: a = ns, b = prefix name (0: the default namespace).
// Text, Comment: end = offset, a = length. Pi: end = offset of the target
// followed by the data, a = target length, b = data length.
struct Node {
    std::uint32_t head;
    std::uint32_t end;
    std::uint32_t a;
    std::uint32_t b;
};
static_assert(sizeof(Node) == 16);

inline Kind KindOf(const Node& node) {
    return static_cast<Kind>(node.head & kKindMask);
}

// Fixed-size blocks, so that growing never copies what is there.
class NodeStore {
public:
    static constexpr std::uint32_t kShift = 12;
    static constexpr std::uint32_t kBlock = 1U << kShift;

    Node& operator[](std::uint32_t index) {
        return m_blocks[index >> kShift][index & (kBlock - 1)];
    }
    const Node& operator[](std::uint32_t index) const {
        return m_blocks[index >> kShift][index & (kBlock - 1)];
    }
    std::uint32_t Size() const { return m_size; }
    // The nodes of a document may take this many bytes.
    void Limit(std::size_t bytes) { m_limit = bytes; }

    [[gnu::always_inline]] std::uint32_t Push(const Node& node) {
        if ((m_size & (kBlock - 1)) == 0) {
            AddBlock();
        }
        m_current[m_size & (kBlock - 1)] = node;
        return m_size++;
    }

    std::size_t AllocatedBytes() const {
        return m_blocks.size() * kBlock * sizeof(Node) +
               m_blocks.capacity() * sizeof(std::unique_ptr<Node[]>);
    }

private:
    void AddBlock() {
        if (m_size == UINT32_MAX - kBlock) {
            throw XmlParseError(kTooLarge);
        }
        if ((m_blocks.size() + 1) * kBlock * sizeof(Node) > m_limit) {
            throw XmlParseError(kTooCostly);
        }
        m_blocks.push_back(std::make_unique_for_overwrite<Node[]>(kBlock));
        m_current = m_blocks.back().get();
    }

    std::vector<std::unique_ptr<Node[]>> m_blocks;
    Node* m_current = nullptr;
    std::size_t m_limit = static_cast<std::size_t>(-1);
    std::uint32_t m_size = 0;
};

enum class Declaration : std::uint8_t { None, Default, Prefixed };

struct NameEntry {
    // Points into the key of the interning table, so it is NUL-terminated.
    std::string_view qualified;
    // Index of the local part after a usable prefix, else 0.
    std::uint32_t localStart;
    // The name entry of the prefix, when there is one.
    std::uint32_t prefix;
    // As an attribute name: xmlns, or xmlns: and the name of a prefix.
    Declaration declaration;
    // The local part's own entry, for a prefixed declaration.
    std::uint32_t declared;
};

} // namespace detail

struct XmlTree::Impl {
    detail::NodeStore nodes;
    std::string text;
    std::vector<detail::NameEntry> names;
    TextIds nameIds;
    std::vector<std::string_view> namespaces;
    TextIds namespaceIds;
    bool declaredEncoding = false;

    std::string_view TextAt(std::uint32_t offset, std::uint32_t length) const {
        return std::string_view(text).substr(offset, length);
    }

    std::uint32_t FirstChild(NodeId node) const {
        const detail::Node& n = nodes[node];
        return node == kDocument ? 1 : node + 1 + (n.head >> detail::kKindBits);
    }
    std::uint32_t EndOf(NodeId node) const {
        const detail::Node& n = nodes[node];
        return detail::KindOf(n) == detail::ElementKind || detail::KindOf(n) == detail::DocumentKind
                   ? n.end
                   : node + 1;
    }

    std::string_view LocalName(NodeId element) const {
        const detail::Node& n = nodes[element];
        const detail::NameEntry& name = names[n.a];
        return n.b != 0 ? name.qualified.substr(name.localStart) : name.qualified;
    }

    // Out is a BoundedSink, or a LengthSink, which measures the same text.
    template <typename Out>
    void AppendEscaped(Out& out, std::string_view value, bool attribute) const;
    template <typename Out>
    void AppendNode(Out& out, NodeId node) const;
    template <typename Out>
    void AppendChildren(Out& out, NodeId node) const;
    template <typename Out>
    void AppendText(Out& out, NodeId node) const;
};

} // namespace base
