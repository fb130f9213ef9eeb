/*
 * Turns an XML document into a flat array of nodes in document order, answers lookups on it and
 * writes it back as XML. Parse feeds the bytes to expat, whose callbacks let a Builder push nodes,
 * append characters to one shared text buffer and intern names and namespaces as small numbers.
 * Nodes refer to these by index or offset, so a subtree is a range of indexes that queries walk
 * without pointers. Limits on nodes, parser memory, nesting and names end a costly parse with an
 * XmlParseError. Serialization runs the same templates over a sink that either measures or appends
 * up to a limit.
 */
#include "quotes/XmlTree.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <expat.h>
#include <iconv.h>
#include <malloc.h>
#include <new>
#include <random>
#include <utility>

#include "quotes/TextKeys.h"

namespace quotes {

namespace {

constexpr const char* kDoctypeRefused = "Document type declarations are not accepted";
constexpr const char* kTooDeep = "Elements nested deeper than 256 levels are not accepted";
constexpr const char* kTooLarge = "The document is too large";
constexpr const char* kTooCostly = "The document needs more memory than its size allows";
// expat holds a copy of the bytes (rounded up to a power of two) and tables of
// names; many distinct names or attributes of one element make those tables
// grow beyond the document, so its memory is held to this budget.
constexpr std::size_t kParserBytesPerByte = 3;
constexpr std::size_t kParserAllowance = 256 * 1024;
// Nodes are 16 bytes; a real answer needs about one byte of nodes per byte,
// markup as dense as "x<a/>" six. Beyond this the answer is refused, so that
// the nodes, expat's copy of the bytes (up to twice them) and the decoded
// result stay within eight times the answer. Given in node blocks of 64 KiB.
constexpr std::size_t kNodeBytesPerByte = 5;
constexpr std::size_t kNodeAllowance = 4 * 64 * 1024;
constexpr std::string_view kXmlPrefix = "xml";
constexpr std::string_view kXmlNamespace = "http://www.w3.org/XML/1998/namespace";
constexpr std::string_view kXmlnsNamespace = "http://www.w3.org/2000/xmlns/";
constexpr std::string_view kXmlns = "xmlns";
// A guess for reserving space, not a limit: more names than this make the tables grow, up to
// kMaxNames.
constexpr std::size_t kUsualNames = 64;
// An answer names a few dozen things; tables of more than this many names
// outgrow the caches and only serve answers built to exhaust the parser.
constexpr std::size_t kMaxNames = 4096;
constexpr const char* kTooManyNames = "The document uses more than 4096 distinct names";
// Namespace URIs likewise: an answer declares a handful, and each distinct one
// costs a table entry several times the bytes of its declaration.
constexpr std::size_t kMaxNamespaces = 4096;
// The empty namespace and the xml prefix's, present in every document.
constexpr std::size_t kBuiltInNamespaces = 2;
constexpr const char* kTooManyNamespaces = "The document uses more than 4096 distinct namespaces";

enum Kind : std::uint32_t {
    DocumentKind,
    ElementKind,
    AttributeKind,
    NamespaceKind,
    TextKind,
    CommentKind,
    PiKind
};
// Three bits hold values 0 to 7, enough for the kinds above. The other 29 bits of a head carry an
// attribute count or a namespace index, so another bit for kinds would halve the room for those.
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

Kind KindOf(const Node& node) {
    return static_cast<Kind>(node.head & kKindMask);
}

// Fixed-size blocks, so that growing never copies what is there.
class NodeStore {
public:
    // A node's index splits into a block number and a place in the block: index 5000 is block 1
    // (5000 >> 12), place 904 (5000 & 4095). Blocks stay where they are once allocated, so a Node
    // reference survives later pushes.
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
        // The size is a multiple of the block length exactly when there is no block yet or the
        // current one is full, so a single test covers the first push as well. AddBlock throws
        // before the size changes, which leaves the stored nodes as they were.
        if ((m_size & (kBlock - 1)) == 0) {
            AddBlock();
        }
        m_current[m_size & (kBlock - 1)] = node;
        return m_size++;
    }

    // Counts whole blocks, including the unused end of the last one, and the array of pointers to
    // them.
    std::size_t AllocatedBytes() const {
        return m_blocks.size() * kBlock * sizeof(Node) +
               m_blocks.capacity() * sizeof(std::unique_ptr<Node[]>);
    }

private:
    void AddBlock() {
        if (m_size == UINT32_MAX - kBlock) {
            throw XmlParseError(kTooLarge);
        }
        // The block about to be added is counted in full, so the limit works in steps of 64 KiB.
        // An input of 1000 bytes may use 5000 + 262144 = 267144 bytes, which allows four blocks,
        // or 16384 nodes, and refuses the fifth.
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

// Default stands for a plain xmlns attribute, Prefixed for xmlns: followed by a prefix. Intern
// works this out once per distinct name, so Start can test each attribute without comparing
// strings.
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

bool IsAsciiDigitOrMark(char c) {
    return (c >= '0' && c <= '9') || c == '-' || c == '.';
}

// The prefix ends at the first colon when both sides can be names.
std::uint32_t LocalStartOf(std::string_view name) {
    // For "a:b" the colon is at 1 and the result is 2, the index of "b". "a:", ":b", "a::b" and
    // "a:1" give 0 and count as names without a prefix. Zero can mean this because a real local
    // part starts at 2 or later.
    const auto colon = name.find(':');
    if (colon == std::string_view::npos || colon == 0 || colon + 1 >= name.size() ||
        IsAsciiDigitOrMark(name[colon + 1]) || name[colon + 1] == ':') {
        return 0;
    }
    return static_cast<std::uint32_t>(colon + 1);
}

unsigned long ProcessSalt() {
    // The static is initialized once, even when several threads parse their first document
    // together. If the random device throws, the exception leaves Parse and the next call tries
    // again. Two 32-bit draws fill the 64 bits.
    static const unsigned long salt = [] {
        std::random_device device;
        return (static_cast<unsigned long>(device()) << 32) ^ device();
    }();
    return salt;
}

std::string_view View(const char* text) {
    return std::string_view(text);
}

} // namespace

struct XmlTree::Impl {
    NodeStore nodes;
    std::string text;
    // The string views in names and namespaces point into the keys of nameIds and namespaceIds, so
    // the tables must live as long as the entries. Index 0 of both lists is the empty string,
    // which is why 0 can stand for "no prefix" and "no namespace" in nodes and bindings.
    std::vector<NameEntry> names;
    TextIds nameIds;
    std::vector<std::string_view> namespaces;
    TextIds namespaceIds;
    // Set from the XML declaration while parsing and read by AppendEscaped. It stays false when
    // there is no declaration or when the declaration names no encoding.
    bool declaredEncoding = false;

    std::string_view TextAt(std::uint32_t offset, std::uint32_t length) const {
        return std::string_view(text).substr(offset, length);
    }

    // Meant for the document and for elements, whose upper head bits count the attribute and
    // declaration nodes to step over. An element at 10 with two of them has its first child at 13.
    // With no children the result equals EndOf, so callers must compare the two before reading the
    // node. An attribute keeps its namespace in those bits, so the sum means nothing for it.
    std::uint32_t FirstChild(NodeId node) const {
        const Node& n = nodes[node];
        return node == kDocument ? 1 : node + 1 + (n.head >> kKindBits);
    }
    // The index after the node and whatever lies below it, hence the next sibling if the parent
    // has one. Other kinds have no descendants and use the end field for a text offset, so for
    // them it is simply the next index.
    std::uint32_t EndOf(NodeId node) const {
        const Node& n = nodes[node];
        return KindOf(n) == ElementKind || KindOf(n) == DocumentKind ? n.end : node + 1;
    }

    std::string_view LocalName(NodeId element) const {
        const Node& n = nodes[element];
        const NameEntry& name = names[n.a];
        // With no namespace the whole name counts as local: "p:x" gives "x" when p is bound and
        // "p:x" when it is not. In the default namespace localStart is 0, and the substring is the
        // whole name again.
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

namespace {

int OnUnknownEncoding(void* data, const XML_Char* name, XML_Encoding* info);

// Builds the tree from expat's callbacks. A handler never lets an exception
// into expat's C frames: it keeps it and stops the parser.
class Builder {
public:
    Builder(XmlTree::Impl& tree, std::size_t inputSize)
        : m_tree(tree) {
        m_tree.nodes.Limit(inputSize * kNodeBytesPerByte + kNodeAllowance);
        // Text is a fraction of a usual answer; the block grows when it is more.
        m_tree.text.reserve(inputSize / 4);
        // Room for the names and namespaces of a usual answer.
        m_tree.names.reserve(kUsualNames);
        m_bindings.reserve(kUsualNames * 2);
        m_successor.reserve(kUsualNames * 2);
        m_open.reserve(16);
        // The first push gives the document index 0, which is why FirstChild can answer 1 for it.
        // The node limit has to be set before this.
        m_tree.nodes.Push(Node{DocumentKind, 0, 0, 0});
        // The empty name and the empty namespace have to be interned first, so that both get index
        // 0. The rest of the code relies on that: binding 0 is the default namespace, and a
        // binding of 0 means none.
        Intern("");
        InternNamespace("");
        m_xmlNamespace = InternNamespace(kXmlNamespace);
        m_bindings[Intern(kXmlPrefix)] = m_xmlNamespace;
        // The document stays at the bottom of the stack for the whole parse, so the root element
        // starts at depth 1.
        m_open.push_back(XmlTree::kDocument);
    }

    // expat keeps the address of this builder and gives it back to each handler as its data
    // argument, so the builder has to stay in place and outlive the parse.
    void Attach(XML_Parser parser) {
        m_parser = parser;
        XML_SetUserData(parser, this);
        XML_SetStartDoctypeDeclHandler(parser, &Builder::OnDoctype);
        XML_SetXmlDeclHandler(parser, &Builder::OnXmlDecl);
        XML_SetElementHandler(parser, &Builder::OnStart, &Builder::OnEnd);
        XML_SetCharacterDataHandler(parser, &Builder::OnText);
        XML_SetCommentHandler(parser, &Builder::OnComment);
        XML_SetProcessingInstructionHandler(parser, &Builder::OnPi);
        XML_SetUnknownEncodingHandler(parser, &OnUnknownEncoding, nullptr);
    }

    // The text of a refusal of ours, or nullptr.
    const char* Refusal() const { return m_refusal; }
    std::exception_ptr Failure() const { return m_failure; }

    // Closes the document once parsing has succeeded. Until then its end is 0, and a walk over its
    // children would find nothing.
    void Finish() { m_tree.nodes[XmlTree::kDocument].end = m_tree.nodes.Size(); }

private:
    template <typename Step>
    void Guarded(Step step) {
        // expat may still deliver a callback after XML_StopParser, such as the end of an empty
        // element whose start was refused. Handling it would pop m_open without a matching push,
        // so once parsing has been stopped further steps are dropped.
        if (m_refusal != nullptr || m_failure) {
            return;
        }
        try {
            step();
        } catch (...) {
            m_failure = std::current_exception();
            XML_StopParser(m_parser, XML_FALSE);
        }
    }

    // Keeps the pointer, not a copy, so the text must be a constant that lives on until Parse has
    // thrown it. Parse prefers this text to expat's own error for a stopped parser.
    void Refuse(const char* text) {
        m_refusal = text;
        XML_StopParser(m_parser, XML_FALSE);
    }

    std::uint32_t Intern(std::string_view name) {
        if (const std::uint32_t found = m_tree.nameIds.Find(name); found != TextIds::kAbsent) {
            return found;
        }
        // Counts the built-in empty name and "xml" too. A name with a prefix may take further
        // entries: "xmlns:p" adds itself, then "xmlns" and "p" if they are new.
        if (m_tree.names.size() >= kMaxNames) {
            throw XmlParseError(kTooManyNames);
        }
        const auto id = static_cast<std::uint32_t>(m_tree.names.size());
        const std::string_view stable = m_tree.nameIds.Insert(name, id).first;
        const std::uint32_t localStart = LocalStartOf(stable);
        // The prefix is interned after this entry, so the entry is complete first.
        m_tree.names.push_back(NameEntry{stable, localStart, 0, Declaration::None, 0});
        // The recursion ends because each call gets a shorter string, and a prefix holds no colon.
        // It may make the names vector move, so the entry is reached through its index each time
        // and not through a reference kept across the calls.
        if (localStart != 0) {
            const std::uint32_t prefix = Intern(stable.substr(0, localStart - 1));
            m_tree.names[id].prefix = prefix;
            if (m_tree.names[prefix].qualified == kXmlns) {
                const std::uint32_t declared = Intern(stable.substr(localStart));
                m_tree.names[id].declaration = Declaration::Prefixed;
                m_tree.names[id].declared = declared;
            }
        } else if (stable == kXmlns) {
            m_tree.names[id].declaration = Declaration::Default;
        }
        // Both arrays are indexed by name number and must cover each name before its id is handed
        // out. Doubling keeps resizes rare: the third name finds 2 slots and makes 6. New slots
        // are 0, meaning an unbound prefix and no known successor.
        if (m_bindings.size() < m_tree.names.size()) {
            m_bindings.resize(m_tree.names.size() * 2, 0);
            m_successor.resize(m_bindings.size(), 0);
        }
        return id;
    }

    static bool Same(const char* name, const NameEntry& entry) {
        return std::strcmp(name, entry.qualified.data()) == 0;
    }

    // Documents repeat their element names in the same order, so the name
    // that followed the previous one last time is tried before the table.
    std::uint32_t InternElementName(const char* name) {
        const std::uint32_t predicted = m_successor[m_previousElement];
        std::uint32_t id = predicted;
        // Zero marks "no prediction", as index 0 is the empty name, which no element has. In a
        // list of records with the elements a, b, a, b, each name after the first round is
        // confirmed by one string comparison.
        if (predicted == 0 || !Same(name, m_tree.names[predicted])) {
            id = Intern(View(name));
            // The slot is looked up again after Intern because Intern may have resized
            // m_successor. A reference taken before the call could point into freed memory.
            m_successor[m_previousElement] = id;
        }
        m_previousElement = id;
        return id;
    }

    // expat hands out each attribute name from its own table, so the pointer
    // finds the entry; the comparison guards against a reused pointer.
    std::uint32_t InternAttributeName(const char* name) {
        auto& cached = m_attributeNames[(reinterpret_cast<std::uintptr_t>(name) >> 3) %
                                        m_attributeNames.size()];
        // An unused slot holds a null pointer and so cannot match. Two names that fall into the
        // same of the 64 slots just replace each other, which costs a table lookup but gives the
        // same id.
        if (cached.first == name && Same(name, m_tree.names[cached.second])) {
            return cached.second;
        }
        const std::uint32_t id = Intern(View(name));
        cached = {name, id};
        return id;
    }

    std::uint32_t InternNamespace(std::string_view uri) {
        if (const std::uint32_t found = m_tree.namespaceIds.Find(uri); found != TextIds::kAbsent) {
            return found;
        }
        if (m_tree.namespaces.size() >= kMaxNamespaces + kBuiltInNamespaces) {
            throw XmlParseError(kTooManyNamespaces);
        }
        const auto id = static_cast<std::uint32_t>(m_tree.namespaces.size());
        m_tree.namespaces.push_back(m_tree.namespaceIds.Insert(uri, id).first);
        return id;
    }

    std::uint32_t AppendText(std::string_view value) {
        // Nodes store offsets and lengths in 32 bits. Checking the total before each append keeps
        // both within range, so the casts to 32 bits here and in the callers lose nothing.
        if (m_tree.text.size() + value.size() > UINT32_MAX) {
            throw XmlParseError(kTooLarge);
        }
        const auto offset = static_cast<std::uint32_t>(m_tree.text.size());
        m_tree.text.append(value);
        return offset;
    }

    // Declarations that namespace-aware parsers skip leave the binding as it was.
    void Declare(std::uint32_t prefix, std::string_view uri, std::uint32_t depth) {
        // A declaration skipped here or below gets no node either, so neither lookups nor the XML
        // written back show it.
        if (uri == kXmlNamespace || uri == kXmlnsNamespace) {
            return;
        }
        // An empty URI is skipped for a prefix but accepted for the default namespace (prefix 0),
        // where xmlns="" takes elements without a prefix out of any namespace until the declaring
        // element ends.
        if (prefix != 0 && (uri.empty() || m_tree.names[prefix].qualified == kXmlns ||
                            m_tree.names[prefix].qualified == kXmlPrefix)) {
            return;
        }
        // Multi-reference answers declare the same namespace on every record.
        if (m_tree.namespaces[m_lastDeclared] != uri) {
            m_lastDeclared = InternNamespace(uri);
        }
        const std::uint32_t ns = m_lastDeclared;
        // The old binding has to be saved before it is overwritten. The depth ties the record to
        // the element that declares it, so that End can restore the binding when that element
        // closes.
        m_undo.push_back(Undo{prefix, m_bindings[prefix], depth});
        m_bindings[prefix] = ns;
        m_tree.nodes.Push(Node{NamespaceKind, 0, ns, prefix});
    }

    // The namespace of a name, and whether its prefix was bound.
    std::uint32_t NamespaceOf(std::uint32_t name, bool isAttribute) const {
        const NameEntry& entry = m_tree.names[name];
        if (entry.localStart == 0) {
            return isAttribute ? 0 : m_bindings[0];
        }
        return m_bindings[entry.prefix];
    }

    void Start(const char* name, const char** attributes) {
        m_openText = XmlTree::kNone;
        const auto depth = static_cast<std::uint32_t>(m_open.size());
        // The depth is taken before the element is pushed on m_open, so the root has depth 1. This
        // limit also bounds the recursion of AppendNode.
        if (depth > XmlTree::kMaxDepth) {
            Refuse(kTooDeep);
            return;
        }
        // The element is pushed before its attributes so that they follow it directly. Its
        // namespace and attribute count are not known yet and are filled in at the end.
        const std::uint32_t element =
            m_tree.nodes.Push(Node{ElementKind, 0, InternElementName(name), 0});
        m_attributeIds.clear();
        bool declares = false;
        for (const char** attribute = attributes; *attribute != nullptr; attribute += 2) {
            const std::uint32_t id = InternAttributeName(attribute[0]);
            m_attributeIds.push_back(id);
            declares = declares || m_tree.names[id].declaration != Declaration::None;
        }
        // Declarations are applied before any name is resolved, since an attribute list may use a
        // prefix before declaring it. For <p:r x="1" p:y="2" xmlns:p="u"> the nodes are the
        // element, the declaration, x and p:y, and the count is 3.
        if (declares) {
            for (std::size_t i = 0; i < m_attributeIds.size(); ++i) {
                const NameEntry& entry = m_tree.names[m_attributeIds[i]];
                if (entry.declaration != Declaration::None) {
                    Declare(entry.declaration == Declaration::Default ? 0 : entry.declared,
                            View(attributes[2 * i + 1]), depth);
                }
            }
        }
        for (std::size_t i = 0; i < m_attributeIds.size(); ++i) {
            const std::uint32_t id = m_attributeIds[i];
            if (m_tree.names[id].declaration != Declaration::None) {
                continue;
            }
            const std::string_view value = View(attributes[2 * i + 1]);
            const std::uint32_t ns = NamespaceOf(id, true);
            const std::uint32_t offset = AppendText(value);
            m_tree.nodes.Push(Node{AttributeKind | (ns << kKindBits), offset, id,
                                   static_cast<std::uint32_t>(value.size())});
        }
        // Nothing but declarations and attributes has been pushed since the element, so the
        // difference in size is their number. Skipped declarations have no node and are not
        // counted, which keeps FirstChild exact.
        const std::uint32_t count = m_tree.nodes.Size() - element - 1;
        Node& node = m_tree.nodes[element];
        node.head = ElementKind | (count << kKindBits);
        node.b = NamespaceOf(node.a, false);
        m_open.push_back(element);
    }

    void End() {
        m_openText = XmlTree::kNone;
        const std::uint32_t element = m_open.back();
        m_open.pop_back();
        // An element without children ends right after its attributes, so its end equals its
        // FirstChild. The writer uses this to choose the "/>" form.
        m_tree.nodes[element].end = m_tree.nodes.Size();
        const auto depth = static_cast<std::uint32_t>(m_open.size());
        // After the pop the stack has the size it had when Start took this element's depth, so the
        // records that match are the ones this element made. Undoing them from the back restores
        // the bindings in reverse order.
        while (!m_undo.empty() && m_undo.back().depth == depth) {
            m_bindings[m_undo.back().prefix] = m_undo.back().previous;
            m_undo.pop_back();
        }
    }

    void Characters(std::string_view data) {
        // expat may deliver one run of text in pieces: "a&amp;b" can come as "a", "&" and "b".
        // They are joined into one node of length 3, which SoleText depends on. Extending the
        // length works because the pieces lie next to each other in the buffer: each handler that
        // adds other text or nodes first resets m_openText.
        if (m_openText != XmlTree::kNone) {
            AppendText(data);
            m_tree.nodes[m_openText].a += static_cast<std::uint32_t>(data.size());
            return;
        }
        const std::uint32_t offset = AppendText(data);
        m_openText =
            m_tree.nodes.Push(Node{TextKind, offset, static_cast<std::uint32_t>(data.size()), 0});
    }

    void CommentNode(std::string_view data) {
        m_openText = XmlTree::kNone;
        const std::uint32_t offset = AppendText(data);
        m_tree.nodes.Push(Node{CommentKind, offset, static_cast<std::uint32_t>(data.size()), 0});
    }

    void PiNode(std::string_view target, std::string_view data) {
        m_openText = XmlTree::kNone;
        // Target and data are appended back to back, so one offset is enough: the data begins at
        // offset plus the target's length.
        const std::uint32_t offset = AppendText(target);
        AppendText(data);
        m_tree.nodes.Push(Node{PiKind, offset, static_cast<std::uint32_t>(target.size()),
                               static_cast<std::uint32_t>(data.size())});
    }

    static Builder& Of(void* data) { return *static_cast<Builder*>(data); }

    // Entities are declared in a document type, so refusing it at its start leaves just the
    // predefined entities and character references to expand. It needs no guard, as Refuse throws
    // nothing.
    static void OnDoctype(void* data, const XML_Char*, const XML_Char*, const XML_Char*, int) {
        Of(data).Refuse(kDoctypeRefused);
    }
    static void OnXmlDecl(void* data, const XML_Char*, const XML_Char* encoding, int) {
        Of(data).m_tree.declaredEncoding = encoding != nullptr;
    }
    static void OnStart(void* data, const XML_Char* name, const XML_Char** attributes) {
        Builder& self = Of(data);
        self.Guarded([&] { self.Start(name, attributes); });
    }
    static void OnEnd(void* data, const XML_Char*) {
        Builder& self = Of(data);
        self.Guarded([&] { self.End(); });
    }
    static void OnText(void* data, const XML_Char* text, int length) {
        Builder& self = Of(data);
        self.Guarded(
            [&] { self.Characters(std::string_view(text, static_cast<std::size_t>(length))); });
    }
    static void OnComment(void* data, const XML_Char* text) {
        Builder& self = Of(data);
        self.Guarded([&] { self.CommentNode(View(text)); });
    }
    static void OnPi(void* data, const XML_Char* target, const XML_Char* text) {
        Builder& self = Of(data);
        self.Guarded([&] { self.PiNode(View(target), View(text)); });
    }

    struct Undo {
        std::uint32_t prefix;
        std::uint32_t previous;
        std::uint32_t depth;
    };

    XmlTree::Impl& m_tree;
    XML_Parser m_parser = nullptr;
    // Indexes of the elements that are still open, innermost last, above the document.
    std::vector<std::uint32_t> m_open;
    // Namespace bound to each prefix name; index 0 is the default namespace.
    std::vector<std::uint32_t> m_bindings;
    // Per element name, the name of the element that started after it.
    std::vector<std::uint32_t> m_successor;
    std::uint32_t m_previousElement = 0;
    std::array<std::pair<const char*, std::uint32_t>, 64> m_attributeNames{};
    std::vector<std::uint32_t> m_attributeIds;
    std::vector<Undo> m_undo;
    std::uint32_t m_xmlNamespace = 0;
    std::uint32_t m_lastDeclared = 0;
    std::uint32_t m_openText = XmlTree::kNone;
    const char* m_refusal = nullptr;
    std::exception_ptr m_failure;
};

struct ParserBudget {
    std::size_t used = 0;
    std::size_t limit = 0;
    bool exceeded = false;
};

// expat's allocation functions take no context: the budget of the parse in
// progress on this thread.
thread_local ParserBudget* t_budget = nullptr;

// Takes the bytes from the budget before they are allocated. A refusal leaves the amount used
// unchanged and sets exceeded, which lets Parse tell a spent budget from a system that is out of
// memory.
bool Charge(std::size_t bytes) {
    ParserBudget& budget = *t_budget;
    if (bytes > budget.limit - budget.used) {
        budget.exceeded = true;
        return false;
    }
    budget.used += bytes;
    return true;
}

void* BudgetMalloc(std::size_t size) {
    if (!Charge(size)) {
        return nullptr;
    }
    void* block = std::malloc(size);
    if (block == nullptr) {
        t_budget->used -= size;
        return nullptr;
    }
    // The charge was for the size asked for; the allocator may give more. Counting the usable size
    // matters because BudgetFree can learn only that size from the block, and both sides must use
    // the same number.
    t_budget->used += malloc_usable_size(block) - size;
    return block;
}

void BudgetFree(void* block) {
    if (block != nullptr) {
        t_budget->used -= malloc_usable_size(block);
        std::free(block);
    }
}

void* BudgetRealloc(void* block, std::size_t size) {
    const std::size_t old = block == nullptr ? 0 : malloc_usable_size(block);
    const std::size_t growth = size > old ? size - old : 0;
    if (growth != 0 && !Charge(growth)) {
        return nullptr;
    }
    // If realloc finds no memory, the old block remains and stays counted, so just the growth is
    // given back.
    void* moved = std::realloc(block, size);
    if (moved == nullptr) {
        t_budget->used -= growth;
        return nullptr;
    }
    // Replaces the old block's size by the new one's. Growing a block of 24 usable bytes to 100
    // charges 76 first; if the new block has 104 usable bytes, the sum takes off 76 and 24 and
    // adds 104, a net change of 80.
    t_budget->used = t_budget->used - growth - old + malloc_usable_size(moved);
    return moved;
}

constexpr XML_Memory_Handling_Suite kBudgetedMemory = {&BudgetMalloc, &BudgetRealloc, &BudgetFree};

// Installs a budget for the parses on this thread while it lives.
class BudgetScope {
public:
    explicit BudgetScope(std::size_t inputSize) {
        // An input of 100000 bytes gets 300000 + 262144 = 562144 bytes. The fixed part lets a very
        // small document pay for the parser's own structures.
        m_budget.limit = inputSize * kParserBytesPerByte + kParserAllowance;
        m_previous = t_budget;
        t_budget = &m_budget;
    }
    // t_budget holds the address of this object's own member, so a copy would not be the budget in
    // force.
    BudgetScope(const BudgetScope&) = delete;
    BudgetScope& operator=(const BudgetScope&) = delete;
    ~BudgetScope() { t_budget = m_previous; }
    bool Exceeded() const { return m_budget.exceeded; }

private:
    ParserBudget m_budget;
    ParserBudget* m_previous = nullptr;
};

// Encodings that expat does not know itself are read through iconv when
// each byte stands for one character (windows-1252, ISO-8859-15, KOI8-R...);
// bytes that begin longer sequences are not characters, so text in them fails.
int OnUnknownEncoding(void*, const XML_Char* name, XML_Encoding* info) {
    // UTF-32LE gives one 32-bit code point per character without a byte order mark, which would
    // otherwise fill the four bytes of output.
    const iconv_t converter = iconv_open("UTF-32LE", name);
    if (converter == reinterpret_cast<iconv_t>(-1)) {
        return XML_STATUS_ERROR;
    }
    for (int byte = 0; byte < 256; ++byte) {
        char in = static_cast<char>(byte);
        char* inAt = &in;
        std::size_t inLeft = 1;
        std::uint32_t code = 0;
        char* outAt = reinterpret_cast<char*>(&code);
        std::size_t outLeft = sizeof code;
        // This call resets the converter, so that an incomplete sequence or a shift state left by
        // one byte does not affect the next.
        iconv(converter, nullptr, nullptr, nullptr, nullptr);
        // Success also requires that all four output bytes were written: a byte that converts
        // without producing a character leaves outLeft at 4 and is mapped to -1, which expat takes
        // as an invalid byte.
        const bool converted =
            iconv(converter, &inAt, &inLeft, &outAt, &outLeft) != static_cast<std::size_t>(-1) &&
            outLeft == 0;
        info->map[byte] = converted ? static_cast<int>(code) : -1;
    }
    iconv_close(converter);
    // The map has no entries for longer sequences, so expat needs no convert function, and as the
    // converter is already closed there is nothing to release later.
    info->data = nullptr;
    info->convert = nullptr;
    info->release = nullptr;
    return XML_STATUS_OK;
}

using ParserHandle = std::unique_ptr<std::remove_pointer_t<XML_Parser>, decltype(&XML_ParserFree)>;

// Counts what a serialization would append, so that its length is known
// before anything is allocated.
struct LengthSink {
    std::size_t length = 0;

    LengthSink& append(std::string_view text) {
        length += text.size();
        return *this;
    }
    void push_back(char) { ++length; }
    // Measuring must visit the whole subtree, so this sink never asks the writers to stop early.
    bool Full() const { return false; }
};

// Appends to a string up to a limit, cutting at a character's start; once
// cut, it takes nothing more, so that what it holds is a prefix of the text.
class BoundedSink {
public:
    BoundedSink(std::string& out, std::size_t limit)
        : m_out(out)
        , m_limit(limit) {}

    BoundedSink& append(std::string_view text) {
        if (m_cut) {
            return *this;
        }
        // The limit applies to the whole string, including what it held before. If that is already
        // longer, the room is 0. An empty text still fits then, so output that ends exactly at the
        // limit does not count as cut.
        const std::size_t room = m_limit > m_out.size() ? m_limit - m_out.size() : 0;
        if (text.size() <= room) {
            m_out.append(text);
            return *this;
        }
        std::size_t take = room;
        // text[take] is the first byte left out, and it exists because the text is longer than the
        // room. While it is a continuation byte (binary 10xxxxxx) the cut would split a character,
        // so it moves back: with "aéb" and room for 2 bytes, index 2 is the second byte of "é",
        // and only "a" is taken.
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

template <typename Out>
void AppendHexReference(Out& out, std::uint32_t code) {
    static constexpr std::string_view kDigits = "0123456789ABCDEF";
    char digits[8];
    int count = 0;
    // Digits come out lowest first and are written in reverse: 0xE9 gives '9', then 'E', and
    // becomes "&#xE9;". The loop body runs at least once, so 0 still gets a digit, and eight
    // places hold any 32-bit value.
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

// The length of the UTF-8 sequence starting at text[0], and its code point.
std::size_t DecodeUtf8(std::string_view text, std::uint32_t& code) {
    const auto lead = static_cast<unsigned char>(text[0]);
    // The text must not be empty. The length follows from the lead byte and is cut to what is
    // there. The mask 0x7F >> length keeps the lead's payload bits: for C3 A9 it is 0x1F, leaving
    // 3, and (3 << 6) | 0x29 is 0xE9.
    std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    length = std::min(length, text.size());
    code = length == 1 ? lead : lead & (0x7FU >> length);
    for (std::size_t i = 1; i < length; ++i) {
        code = (code << 6) | (static_cast<unsigned char>(text[i]) & 0x3FU);
    }
    return length;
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

template <typename Out>
void XmlTree::Impl::AppendEscaped(Out& out, std::string_view value, bool attribute) const {
    // start marks the beginning of the stretch not yet written. Characters that need no change are
    // passed over and written together when a replacement comes or the value ends.
    std::size_t start = 0;
    for (std::size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        const char* replacement = nullptr;
        switch (c) {
        case '<':
            replacement = "&lt;";
            break;
        case '>':
            replacement = "&gt;";
            break;
        case '&':
            replacement = "&amp;";
            break;
        // A parser reads a raw carriage return as a line feed, and a raw line feed or tab in an
        // attribute as a space. Writing them as references lets the value come back unchanged when
        // it is parsed again.
        case '\r':
            replacement = "&#13;";
            break;
        case '"':
            replacement = attribute ? "&quot;" : nullptr;
            break;
        case '\n':
            replacement = attribute ? "&#10;" : nullptr;
            break;
        case '\t':
            replacement = attribute ? "&#9;" : nullptr;
            break;
        default:
            break;
        }
        // Without a declared encoding, characters beyond ASCII in attributes are written as
        // hexadecimal references, while in element text their bytes stay as they are.
        const bool wide = attribute && !declaredEncoding && static_cast<unsigned char>(c) >= 0x80;
        if (replacement == nullptr && !wide) {
            continue;
        }
        out.append(value.substr(start, i - start));
        if (wide) {
            std::uint32_t code = 0;
            const std::size_t length = DecodeUtf8(value.substr(i), code);
            AppendHexReference(out, code);
            // Moves to the last byte of the character; the loop's own increment then passes it,
            // and start is set to the byte after it.
            i += length - 1;
        } else {
            out.append(replacement);
        }
        start = i + 1;
    }
    out.append(value.substr(start));
}

// Writes one node with its whole subtree. The document, attributes and declarations give nothing
// when passed in directly. Declarations are written where they were made, so a subtree that uses a
// prefix declared on an ancestor comes out without that declaration.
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
    // <a></a> and <a/> leave the same nodes, so both are written as <a/>.
    if (children == n.end) {
        out.append("/>");
        return;
    }
    out.append(">");
    // EndOf jumps over a child's descendants, which the recursive call has already written. Once
    // the sink is full the calls return at once, and the closing tags appended on the way out are
    // ignored.
    for (std::uint32_t child = children; child < n.end; child = EndOf(child)) {
        AppendNode(out, child);
    }
    out.append("</").append(name).append(">");
}

template <typename Out>
void XmlTree::Impl::AppendChildren(Out& out, NodeId node) const {
    const std::uint32_t end = EndOf(node);
    for (std::uint32_t child = FirstChild(node); child < end && !out.Full(); child = EndOf(child)) {
        AppendNode(out, child);
    }
}

template <typename Out>
void XmlTree::Impl::AppendText(Out& out, NodeId node) const {
    const std::uint32_t end = EndOf(node);
    // Steps through each index instead of from child to child, so text at any depth is found in
    // document order. Attribute values, comments and processing instructions are left out because
    // their kinds differ.
    for (std::uint32_t i = FirstChild(node); i < end && !out.Full(); ++i) {
        const Node& n = nodes[i];
        if (KindOf(n) == TextKind) {
            out.append(TextAt(n.end, n.a));
        }
    }
}

XmlTree::XmlTree(std::unique_ptr<Impl> impl)
    : m_impl(std::move(impl)) {}
XmlTree::XmlTree(XmlTree&&) noexcept = default;
XmlTree& XmlTree::operator=(XmlTree&&) noexcept = default;
XmlTree::~XmlTree() = default;

XmlTree XmlTree::Parse(std::string_view bytes) {
    // XML_Parse takes its length as an int, and the whole document goes in with one final call.
    // Half of INT_MAX is 1073741823 bytes.
    if (bytes.size() > static_cast<std::size_t>(INT_MAX) / 2) {
        throw XmlParseError(kTooLarge);
    }
    auto impl = std::make_unique<Impl>();
    Builder builder(*impl, bytes.size());
    // The budget has to be declared before the parser: locals are destroyed in reverse order, so
    // XML_ParserFree still finds this budget when it returns its blocks through BudgetFree.
    BudgetScope budget(bytes.size());
    // Created without a namespace separator, so expat does no namespace processing: names arrive
    // with their prefixes as written and xmlns attributes like any others, which Intern and
    // Declare rely on.
    ParserHandle parser(XML_ParserCreate_MM(nullptr, &kBudgetedMemory, nullptr), &XML_ParserFree);
    if (!parser) {
        throw std::bad_alloc();
    }
    // expat's own salt costs a system call per document; a secret drawn once
    // per process keys its SipHash tables as well.
    XML_SetHashSalt(parser.get(), ProcessSalt());
    builder.Attach(parser.get());
    const XML_Status status =
        XML_Parse(parser.get(), bytes.data(), static_cast<int>(bytes.size()), XML_TRUE);
    // These two are checked before the status, because stopping the parser also makes XML_Parse
    // fail, and its error would then say just that parsing was aborted.
    if (builder.Failure()) {
        std::rethrow_exception(builder.Failure());
    }
    if (builder.Refusal() != nullptr) {
        throw XmlParseError(builder.Refusal());
    }
    if (status != XML_STATUS_OK) {
        const XML_Error code = XML_GetErrorCode(parser.get());
        if (code == XML_ERROR_NO_MEMORY) {
            if (budget.Exceeded()) {
                throw XmlParseError(kTooCostly);
            }
            throw std::bad_alloc();
        }
        throw XmlParseError(XML_ErrorString(code));
    }
    builder.Finish();
    return XmlTree(std::move(impl));
}

XmlTree::NodeId XmlTree::Root() const {
    return FirstElementChild(kDocument);
}

std::string_view XmlTree::LocalName(NodeId element) const {
    return m_impl->LocalName(element);
}

// Equal keys mean equal local names, so callers can compare numbers instead of strings. The
// converse does not hold: "a:x" and "b:x" share a local name but have different keys. The low bit
// tells whether a namespace was bound, as "p:x" is "x" with one and "p:x" without: name 7 gives 15
// or 14.
std::uint32_t XmlTree::LocalNameKey(NodeId element) const {
    const Node& n = m_impl->nodes[element];
    return n.a * 2 + (n.b != 0 ? 1 : 0);
}

std::string_view XmlTree::NamespaceUri(NodeId element) const {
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

// The parent must be the element's real parent, or the document for the root, since its end bounds
// the search. Between the element's end and the next sibling element lie just text, comments and
// processing instructions of one node each, so stepping by one cannot enter another element first.
XmlTree::NodeId XmlTree::NextElementSibling(NodeId element, NodeId parent) const {
    const std::uint32_t end = m_impl->EndOf(parent);
    for (std::uint32_t next = m_impl->nodes[element].end; next < end; ++next) {
        if (KindOf(m_impl->nodes[next]) == ElementKind) {
            return next;
        }
    }
    return kNone;
}

// Nodes hold no link to their parent, so the path is found from the top: at each level the child
// whose range contains the element is taken. The result runs from the outermost ancestor inward,
// without the element itself. In <a><b><c/></b></a>, with nodes 1, 2 and 3, asking for 3 gives 1
// and 2, and the root gives an empty path.
std::vector<XmlTree::NodeId> XmlTree::AncestorsOf(NodeId element) const {
    std::vector<NodeId> path;
    NodeId level = kDocument;
    while (true) {
        NodeId containing = kNone;
        for (NodeId child = FirstElementChild(level); child != kNone;
             child = NextElementSibling(child, level)) {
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
        // An attribute whose prefix is unbound has no namespace and is found under its full name,
        // such as "p:x", with an empty URI. Declarations are not attributes here and are skipped
        // above.
        const std::string_view local =
            ns != 0 ? name.qualified.substr(name.localStart) : name.qualified;
        if (local == localName && m_impl->namespaces[ns] == namespaceUri) {
            return m_impl->TextAt(n.end, n.b);
        }
    }
    return std::nullopt;
}

// The result is the index of a name, not of a node, and is meant for AttributeNamed. Looking a
// name up once allows many elements to be searched by comparing numbers. kNone means that the
// document does not contain the name.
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
        // Compares the name as written, prefix included, and ignores what the prefix is bound to.
        // Attribute is the lookup by namespace.
        if (KindOf(n) == AttributeKind && n.a == name) {
            return m_impl->TextAt(n.end, n.b);
        }
    }
    return std::nullopt;
}

bool XmlTree::HasChildNodes(NodeId element) const {
    return m_impl->FirstChild(element) < m_impl->EndOf(element);
}

// Any element, comment or processing instruction counts as content, and so does text with
// something other than XML white space. <a> </a> has child nodes but no content.
bool XmlTree::HasContent(NodeId element) const {
    const std::uint32_t end = m_impl->EndOf(element);
    for (std::uint32_t child = m_impl->FirstChild(element); child < end;
         child = m_impl->EndOf(child)) {
        const Node& n = m_impl->nodes[child];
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
    // Holds when there is exactly one node below the element. An empty element gives no value
    // instead of an empty text, and this check also ensures that nodes[first] exists before it is
    // read.
    if (first + 1 != m_impl->EndOf(element)) {
        return std::nullopt;
    }
    const Node& n = m_impl->nodes[first];
    if (KindOf(n) != TextKind) {
        return std::nullopt;
    }
    return m_impl->TextAt(n.end, n.a);
}

// The limit is for the whole string, not for what is added. On false the string keeps the part
// that fitted, which may end inside a tag.
bool XmlTree::AppendNodeXml(std::string& out, NodeId element, std::size_t limit) const {
    BoundedSink sink(out, limit);
    m_impl->AppendNode(sink, element);
    return !sink.Cut();
}

// Gives the length that AppendNodeXml would add without a limit, because both run the same
// template, so a caller can reserve space or choose a limit beforehand.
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

// Appends the plain characters without escaping, so the result is text and not XML.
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

// Covers the nodes and the text buffer; the tables of names and namespaces are not included.
std::size_t XmlTree::AllocatedBytes() const {
    return m_impl->nodes.AllocatedBytes() + m_impl->text.capacity();
}

} // namespace quotes
