#include <algorithm>
#include <array>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <expat.h>
#include <iconv.h>
#include <malloc.h>
#include <new>
#include <random>
#include <utility>

#include "base/TextKeys.h"
#include "base/XmlTree.h"
#include "base/XmlTreeImpl.h"

// Parsing: expat's callbacks build the tree, within a memory budget, and
// encodings expat does not know are read through iconv.

namespace base {

using namespace detail;

namespace {

constexpr const char* kDoctypeRefused = "Document type declarations are not accepted";
constexpr const char* kTooDeep = "Elements nested deeper than 256 levels are not accepted";
// expat holds a copy of the bytes (rounded up to a power of two) and tables of
// names; many distinct names or attributes of one element make those tables
// grow beyond the document, so its memory is held to this budget.
constexpr std::size_t kParserBytesPerByte = 3;
constexpr std::size_t kParserAllowance = std::size_t{256} * 1024;
// Nodes are 16 bytes; a real answer needs about one byte of nodes per byte,
// markup as dense as "x<a/>" six. Beyond this the answer is refused, so that
// the nodes, expat's copy of the bytes (up to twice them) and the decoded
// result stay within eight times the answer. Given in node blocks of 64 KiB.
constexpr std::size_t kNodeBytesPerByte = 5;
constexpr std::size_t kNodeAllowance = std::size_t{4} * 64 * 1024;
constexpr std::string_view kXmlPrefix = "xml";
constexpr std::string_view kXmlNamespace = "http://www.w3.org/XML/1998/namespace";
constexpr std::string_view kXmlnsNamespace = "http://www.w3.org/2000/xmlns/";
constexpr std::string_view kXmlns = "xmlns";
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

bool IsAsciiDigitOrMark(char c) {
    return (c >= '0' && c <= '9') || c == '-' || c == '.';
}

// The prefix ends at the first colon when both sides can be names.
std::uint32_t LocalStartOf(std::string_view name) {
    const auto colon = name.find(':');
    if (colon == std::string_view::npos || colon == 0 || colon + 1 >= name.size() ||
        IsAsciiDigitOrMark(name[colon + 1]) || name[colon + 1] == ':') {
        return 0;
    }
    return static_cast<std::uint32_t>(colon + 1);
}

unsigned long ProcessSalt() {
    static const unsigned long salt = [] {
        std::random_device device;
        return (static_cast<unsigned long>(device()) << 32) ^ device();
    }();
    return salt;
}

std::string_view View(const char* text) {
    return std::string_view(text);
}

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
        m_tree.nodes.Push(Node{DocumentKind, 0, 0, 0});
        Intern("");
        InternNamespace("");
        m_xmlNamespace = InternNamespace(kXmlNamespace);
        m_bindings[Intern(kXmlPrefix)] = m_xmlNamespace;
        m_open.push_back(XmlTree::kDocument);
    }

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

    void Finish() { m_tree.nodes[XmlTree::kDocument].end = m_tree.nodes.Size(); }

private:
    template <typename Step>
    void Guarded(Step step) {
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

    void Refuse(const char* text) {
        m_refusal = text;
        XML_StopParser(m_parser, XML_FALSE);
    }

    std::uint32_t Intern(std::string_view name) {
        if (const std::uint32_t found = m_tree.nameIds.Find(name); found != TextIds::kAbsent) {
            return found;
        }
        if (m_tree.names.size() >= kMaxNames) {
            throw XmlParseError(kTooManyNames);
        }
        const auto id = static_cast<std::uint32_t>(m_tree.names.size());
        const std::string_view stable = m_tree.nameIds.Insert(name, id).first;
        const std::uint32_t localStart = LocalStartOf(stable);
        // The prefix is interned after this entry, so the entry is complete first.
        m_tree.names.push_back(NameEntry{stable, localStart, 0, Declaration::None, 0});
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
        if (predicted == 0 || !Same(name, m_tree.names[predicted])) {
            id = Intern(View(name));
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
        if (m_tree.text.size() + value.size() > UINT32_MAX) {
            throw XmlParseError(kTooLarge);
        }
        const auto offset = static_cast<std::uint32_t>(m_tree.text.size());
        m_tree.text.append(value);
        return offset;
    }

    // Declarations that namespace-aware parsers skip leave the binding as it was.
    void Declare(std::uint32_t prefix, std::string_view uri, std::uint32_t depth) {
        if (uri == kXmlNamespace || uri == kXmlnsNamespace) {
            return;
        }
        if (prefix != 0 && (uri.empty() || m_tree.names[prefix].qualified == kXmlns ||
                            m_tree.names[prefix].qualified == kXmlPrefix)) {
            return;
        }
        // Multi-reference answers declare the same namespace on every record.
        if (m_tree.namespaces[m_lastDeclared] != uri) {
            m_lastDeclared = InternNamespace(uri);
        }
        const std::uint32_t ns = m_lastDeclared;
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
        if (depth > XmlTree::kMaxDepth) {
            Refuse(kTooDeep);
            return;
        }
        const std::uint32_t element =
            m_tree.nodes.Push(Node{ElementKind, 0, InternElementName(name), 0});
        m_attributeIds.clear();
        bool declares = false;
        for (const char** attribute = attributes; *attribute != nullptr; attribute += 2) {
            const std::uint32_t id = InternAttributeName(attribute[0]);
            m_attributeIds.push_back(id);
            declares = declares || m_tree.names[id].declaration != Declaration::None;
        }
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
        m_tree.nodes[element].end = m_tree.nodes.Size();
        const auto depth = static_cast<std::uint32_t>(m_open.size());
        while (!m_undo.empty() && m_undo.back().depth == depth) {
            m_bindings[m_undo.back().prefix] = m_undo.back().previous;
            m_undo.pop_back();
        }
    }

    void Characters(std::string_view data) {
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
        const std::uint32_t offset = AppendText(target);
        AppendText(data);
        m_tree.nodes.Push(Node{PiKind, offset, static_cast<std::uint32_t>(target.size()),
                               static_cast<std::uint32_t>(data.size())});
    }

    static Builder& Of(void* data) { return *static_cast<Builder*>(data); }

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
    // Never realloc to 0 bytes, whose meaning the C library chooses.
    void* moved = std::realloc(block, std::max<std::size_t>(size, 1));
    if (moved == nullptr) {
        t_budget->used -= growth;
        return nullptr;
    }
    t_budget->used = t_budget->used - growth - old + malloc_usable_size(moved);
    return moved;
}

constexpr XML_Memory_Handling_Suite kBudgetedMemory = {&BudgetMalloc, &BudgetRealloc, &BudgetFree};

// Installs a budget for the parses on this thread while it lives.
class BudgetScope {
public:
    explicit BudgetScope(std::size_t inputSize) {
        m_budget.limit = inputSize * kParserBytesPerByte + kParserAllowance;
        m_previous = t_budget;
        t_budget = &m_budget;
    }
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
    const iconv_t converter = iconv_open("UTF-32LE", name);
    // iconv_open's error value is (iconv_t)-1.
    if (converter == reinterpret_cast<iconv_t>(-1)) { // NOLINT(performance-no-int-to-ptr)
        return XML_STATUS_ERROR;
    }
    for (int byte = 0; byte < 256; ++byte) {
        char in = static_cast<char>(byte);
        char* inAt = &in;
        std::size_t inLeft = 1;
        std::uint32_t code = 0;
        char* outAt = reinterpret_cast<char*>(&code);
        std::size_t outLeft = sizeof code;
        iconv(converter, nullptr, nullptr, nullptr, nullptr);
        const bool converted =
            iconv(converter, &inAt, &inLeft, &outAt, &outLeft) != static_cast<std::size_t>(-1) &&
            outLeft == 0;
        info->map[byte] = converted ? static_cast<int>(code) : -1;
    }
    iconv_close(converter);
    info->data = nullptr;
    info->convert = nullptr;
    info->release = nullptr;
    return XML_STATUS_OK;
}

using ParserHandle = std::unique_ptr<std::remove_pointer_t<XML_Parser>, decltype(&XML_ParserFree)>;

} // namespace

XmlTree XmlTree::Parse(std::string_view bytes) {
    if (bytes.size() > static_cast<std::size_t>(INT_MAX) / 2) {
        throw XmlParseError(kTooLarge);
    }
    auto impl = std::make_unique<Impl>();
    Builder builder(*impl, bytes.size());
    BudgetScope budget(bytes.size());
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

} // namespace base
