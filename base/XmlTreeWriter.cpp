/*
 * Writes a subtree of a parsed document back as markup, or as its bare text, by walking the tree's
 * flat node array in index order. The walks are templates over the sink they append to. The public
 * Append calls run them with a sink that fills the caller's string up to a limit, and the Length
 * calls run the same walks with a sink that only counts, so both see the same bytes in the same
 * order. The walks read the tree and change nothing in it; the cut is recorded in the sink, which
 * is how a deep recursion learns that it can stop.
 */
#include <cstdint>
#include <string>
#include <string_view>

#include "base/Utf8.h"
#include "base/XmlText.h"
#include "base/XmlTree.h"
#include "base/XmlTreeImpl.h"

// Serialization: nodes written back as XML, or their text, cut at a limit or
// only measured.

namespace base {

using namespace detail;

namespace {

// Counts what a serialization would append, so that its length is known
// before anything is allocated.
struct LengthSink {
    std::size_t length = 0;

    LengthSink& append(std::string_view text) {
        length += text.size();
        return *this;
    }
    void push_back(char) { ++length; }
    // Never full, so a measuring walk covers the whole subtree.
    bool Full() const { return false; }
};

// Appends to a string up to a limit, cutting at a character's start; once
// cut, it takes nothing more, so that what it holds is a prefix of the text.
class BoundedSink {
public:
    // The limit counts the whole string, including what it held before: with 10 bytes in it and a
    // limit of 16, 6 more fit.
    BoundedSink(std::string& out, std::size_t limit)
        : m_out(out)
        , m_limit(limit) {}

    BoundedSink& append(std::string_view text) {
        if (m_cut) {
            return *this;
        }
        // The comparison keeps the unsigned subtraction from wrapping when the string is already
        // longer than the limit.
        const std::size_t room = m_limit > m_out.size() ? m_limit - m_out.size() : 0;
        // A piece that fills the room exactly is not a cut.
        if (text.size() <= room) {
            m_out.append(text);
            return *this;
        }
        std::size_t take = room;
        // text[take] is the first byte left out; while it is a UTF-8 continuation byte, the cut
        // would split a character. For the bytes 61 C3 A9 and room for 2, A9 moves the cut back to
        // 1, C3 stops it, and only 61 is kept.
        while (take > 0 && (static_cast<unsigned char>(text[take]) & 0xC0U) == 0x80U) {
            --take;
        }
        m_out.append(text.substr(0, take));
        m_cut = true;
        return *this;
    }
    void push_back(char c) { append(std::string_view(&c, 1)); }
    bool Full() const { return m_cut; }
    bool Cut() const { return m_cut; }

private:
    std::string& m_out;
    std::size_t m_limit;
    bool m_cut = false;
};

// The digits come out lowest first and are written in reverse: 0xE9 gives 9, then E, and becomes
// &#xE9;. The array's eight places hold any 32-bit value, and the do loop gives zero its one
// digit.
template <typename Out>
void AppendHexReference(Out& out, std::uint32_t code) {
    static constexpr std::string_view kDigits = "0123456789ABCDEF";
    char digits[8];
    int count = 0;
    do {
        digits[count++] = kDigits[code & 0xF];
        code >>= 4;
    } while (code != 0);
    out.append("&#x");
    while (count > 0) {
        out.push_back(digits[--count]);
    }
    out.push_back(';');
}

// A namespace URI in double quotes, or in single quotes when it holds a
// double quote and no single quote.
template <typename Out>
void AppendQuoted(Out& out, std::string_view value) {
    if (value.find('"') == std::string_view::npos) {
        out.append("\"").append(value).append("\"");
    } else if (value.find('\'') == std::string_view::npos) {
        out.append("'").append(value).append("'");
    } else {
        out.push_back('"');
        for (const char c : value) {
            if (c == '"') {
                out.append("&quot;");
            } else {
                out.push_back(c);
            }
        }
        out.push_back('"');
    }
}

} // namespace

// Copies runs of unchanged bytes in one piece, from start up to the next character that needs a
// reference. With no declared encoding, the attribute value "aéb" is written as a, &#xE9; and b.
template <typename Out>
void XmlTree::Impl::AppendEscaped(Out& out, std::string_view value, bool attribute) const {
    std::size_t start = 0;
    for (std::size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        const char* replacement =
            base::XmlReference(c, attribute ? base::XmlContext::Attribute : base::XmlContext::Text);
        // Only attribute values of a document without a declared encoding get numeric references
        // for non-ASCII characters; text keeps its UTF-8 bytes.
        const bool wide = attribute && !declaredEncoding && static_cast<unsigned char>(c) >= 0x80;
        if (replacement == nullptr && !wide) {
            continue;
        }
        out.append(value.substr(start, i - start));
        if (wide) {
            // expat hands out well-formed UTF-8; a byte that were not would
            // still be written as a reference of its own.
            const base::Utf8Char decoded = base::DecodeUtf8At(value, i);
            AppendHexReference(out, decoded.length != 0 ? static_cast<std::uint32_t>(decoded.code)
                                                        : static_cast<unsigned char>(c));
            // Moves to the character's last byte, as the loop's own increment takes the final
            // step.
            i += decoded.length != 0 ? decoded.length - 1 : 0;
        } else {
            out.append(replacement);
        }
        start = i + 1;
    }
    out.append(value.substr(start));
}

// Calls itself for each child, so the stack grows with the nesting of elements. Given the
// document, an attribute or a declaration it writes nothing.
template <typename Out>
void XmlTree::Impl::AppendNode(Out& out, NodeId node) const {
    if (out.Full()) {
        return;
    }
    const Node& n = nodes[node];
    switch (KindOf(n)) {
    case TextKind:
        AppendEscaped(out, TextAt(n.end, n.a), false);
        return;
    case CommentKind:
        out.append("<!--").append(TextAt(n.end, n.a)).append("-->");
        return;
    case PiKind:
        out.append("<?").append(TextAt(n.end, n.a));
        if (n.b != 0) {
            // The data lies right behind the target in the text; the space between them is
            // supplied here.
            out.append(" ").append(TextAt(n.end + n.a, n.b));
        }
        out.append("?>");
        return;
    case ElementKind:
        break;
    default:
        return;
    }
    const std::string_view name = names[n.a].qualified;
    out.append("<").append(name);
    // Declarations and attributes fill the indexes between the element and its first child: for an
    // element at 5 with two of them they are 6 and 7, and the children start at 8.
    const std::uint32_t children = FirstChild(node);
    for (std::uint32_t i = node + 1; i < children; ++i) {
        const Node& attribute = nodes[i];
        if (KindOf(attribute) == NamespaceKind) {
            out.append(" xmlns");
            if (attribute.b != 0) {
                out.append(":").append(names[attribute.b].qualified);
            }
            out.append("=");
            AppendQuoted(out, namespaces[attribute.a]);
        } else {
            out.append(" ").append(names[attribute.a].qualified).append("=\"");
            AppendEscaped(out, TextAt(attribute.end, attribute.b), true);
            out.append("\"");
        }
    }
    if (children == n.end) {
        out.append("/>");
        return;
    }
    out.append(">");
    // EndOf steps over a child's whole subtree, so the recursion and this loop never write a node
    // twice.
    for (std::uint32_t child = children; child < n.end; child = EndOf(child)) {
        AppendNode(out, child);
    }
    out.append("</").append(name).append(">");
}

// Leaves out the node's own tags. It also works on the document, whose children start at index 1.
template <typename Out>
void XmlTree::Impl::AppendChildren(Out& out, NodeId node) const {
    const std::uint32_t end = EndOf(node);
    for (std::uint32_t child = FirstChild(node); child < end && !out.Full(); child = EndOf(child)) {
        AppendNode(out, child);
    }
}

// Visits every descendant by index instead of recursing, which keeps the text in document order.
// Nothing is escaped, and comments and processing instructions add nothing.
template <typename Out>
void XmlTree::Impl::AppendText(Out& out, NodeId node) const {
    const std::uint32_t end = EndOf(node);
    for (std::uint32_t i = FirstChild(node); i < end && !out.Full(); ++i) {
        const Node& n = nodes[i];
        if (KindOf(n) == TextKind) {
            out.append(TextAt(n.end, n.a));
        }
    }
}

// Returns false when the limit cut the output; what fitted is in the string all the same.
bool XmlTree::AppendNodeXml(std::string& out, NodeId element, std::size_t limit) const {
    BoundedSink sink(out, limit);
    m_impl->AppendNode(sink, element);
    return !sink.Cut();
}

std::size_t XmlTree::NodeXmlLength(NodeId element) const {
    LengthSink length;
    m_impl->AppendNode(length, element);
    return length.length;
}

bool XmlTree::AppendChildrenXml(std::string& out, NodeId element, std::size_t limit) const {
    BoundedSink sink(out, limit);
    m_impl->AppendChildren(sink, element);
    return !sink.Cut();
}

std::size_t XmlTree::ChildrenXmlLength(NodeId element) const {
    LengthSink length;
    m_impl->AppendChildren(length, element);
    return length.length;
}

bool XmlTree::AppendTextContent(std::string& out, NodeId element, std::size_t limit) const {
    BoundedSink sink(out, limit);
    m_impl->AppendText(sink, element);
    return !sink.Cut();
}

std::size_t XmlTree::TextContentLength(NodeId element) const {
    LengthSink length;
    m_impl->AppendText(length, element);
    return length.length;
}

} // namespace base
