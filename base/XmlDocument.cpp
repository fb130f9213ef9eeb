/*
 * Parses XML from memory with libxml2 and offers read-only helpers over the resulting tree. Parse
 * attaches a ParseState to the parser context, callbacks record a DOCTYPE or the first error in
 * it, and Parse turns those records into exceptions once libxml2 has returned. String views from
 * the xml helpers point into the tree and hold only while its XmlDocument lives; the helpers
 * returning std::string hand out copies.
 */
#include "base/XmlDocument.h"

#include <algorithm>
#include <climits>
#include <string_view>

#include <libxml/parser.h>
#include <libxml/xmlerror.h>

namespace base {

namespace {

constexpr const char* kDoctypeRefused = "Document type declarations are not accepted";
constexpr const char* kUnknownParseError = "The document is not well-formed XML";
// CDATA arrives as text; the rest (no DTD loading, no entity substitution,
// no XInclude) is libxml2's default and is kept by not asking for it.
constexpr int kParseOptions = XML_PARSE_NONET | XML_PARSE_NOCDATA;

using ParserContext = std::unique_ptr<xmlParserCtxt, decltype(&xmlFreeParserCtxt)>;

// Lives on Parse's stack for one parse; the callbacks reach it through the context's _private.
struct ParseState {
    bool doctypeSeen = false;
    // The first error names the cause; later ones are often its echoes
    // ("Premature end of data" after a tag mismatch).
    std::string firstError;
};

// Called when a DOCTYPE has been read up to its name and identifiers, before
// its internal subset or any external subset is looked at.
void RefuseDoctype(void* context, const xmlChar*, const xmlChar*, const xmlChar*) {
    // libxml2 hands SAX callbacks the parser context as their user data unless told otherwise.
    auto* parser = static_cast<xmlParserCtxt*>(context);
    static_cast<ParseState*>(parser->_private)->doctypeSeen = true;
    xmlStopParser(parser);
}

// Strips the line break that libxml2 puts at the end of its messages. A message of blanks alone
// gives an empty text, which leaves firstError open to the next error.
std::string Trimmed(const char* message) {
    std::string_view text(message);
    constexpr std::string_view kBlank = " \t\r\n";
    const auto first = text.find_first_not_of(kBlank);
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(kBlank);
    return std::string(text.substr(first, last - first + 1));
}

// Keeps the first error instead of printing it to stderr.
void KeepFirstError(void*, xmlError* error) {
    // Warnings go unrecorded, and an error without a parser context has no ParseState to be kept
    // in.
    if (error == nullptr || error->level < XML_ERR_ERROR || error->ctxt == nullptr ||
        error->message == nullptr) {
        return;
    }
    auto* state = static_cast<ParseState*>(static_cast<xmlParserCtxt*>(error->ctxt)->_private);
    if (state->firstError.empty()) {
        state->firstError = Trimmed(error->message);
    }
}

// The static's initialiser runs once, even when several threads start their first parse together;
// the others wait for it.
void InitialiseLibxml() {
    static const bool initialised = [] {
        xmlInitParser();
        return true;
    }();
    static_cast<void>(initialised);
}

// A view cannot be built from a null pointer, so null reads as empty text.
std::string_view View(const xmlChar* text) {
    return text == nullptr ? std::string_view()
                           : std::string_view(reinterpret_cast<const char*>(text));
}

using XmlBuffer = std::unique_ptr<xmlBuffer, decltype(&xmlBufferFree)>;

// Serialises one node through a temporary libxml2 buffer. Level and format are both passed as 0,
// so no indentation is added to the node's own text.
void AppendNodeXml(std::string& out, const xmlNode* node) {
    XmlBuffer buffer(xmlBufferCreate(), &xmlBufferFree);
    if (!buffer) {
        throw std::bad_alloc();
    }
    // xmlNodeDump takes a mutable node but does not change it.
    xmlNodeDump(buffer.get(), node->doc, const_cast<xmlNode*>(node), 0, 0);
    out.append(reinterpret_cast<const char*>(xmlBufferContent(buffer.get())),
               static_cast<std::size_t>(xmlBufferLength(buffer.get())));
}

} // namespace

XmlDocument::XmlDocument(xmlDoc* doc)
    : m_doc(doc, &xmlFreeDoc) {}

XmlDocument XmlDocument::Parse(std::string_view bytes) {
    InitialiseLibxml();
    // libxml2 takes the size as an int, so a longer input is refused before the cast could change
    // its value.
    if (bytes.size() > static_cast<std::size_t>(INT_MAX)) {
        throw XmlParseError(kUnknownParseError);
    }
    ParserContext parser(xmlNewParserCtxt(), &xmlFreeParserCtxt);
    if (!parser) {
        throw std::bad_alloc();
    }
    ParseState state;
    // Must be set before reading starts: the callbacks use _private without a null test.
    parser->_private = &state;
    // The handler table belongs to this context, so the hooks affect this parse alone.
    parser->sax->internalSubset = &RefuseDoctype;
    parser->sax->externalSubset = nullptr;
    parser->sax->serror = &KeepFirstError;

    // Owned at once, so a tree that comes back is freed even when a check below throws.
    XmlDocument document(xmlCtxtReadMemory(parser.get(), bytes.data(),
                                           static_cast<int>(bytes.size()), nullptr, nullptr,
                                           kParseOptions));
    // Checked before the tree and the error text, because stopping the parser can also leave no
    // tree, and the caller should hear of the DOCTYPE as the cause.
    if (state.doctypeSeen) {
        throw XmlParseError(kDoctypeRefused);
    }
    if (!document.m_doc) {
        throw XmlParseError(state.firstError.empty() ? kUnknownParseError : state.firstError);
    }
    return document;
}

// The node stays the document's property; callers must not free it.
xmlNode* XmlDocument::Root() const {
    return xmlDocGetRootElement(m_doc.get());
}

namespace xml {

std::string_view LocalName(const xmlNode* node) {
    return View(node->name);
}

std::string_view NamespaceUri(const xmlNode* node) {
    return node->ns == nullptr ? std::string_view() : View(node->ns->href);
}

// Both name and namespace must match. An empty namespaceUri finds only an attribute without a
// namespace: with p:id and id on one element, "id" and "" select the second. The node must be an
// element, as it is the element's attribute list that is walked.
const xmlAttr* FindAttribute(const xmlNode* element, std::string_view localName,
                             std::string_view namespaceUri) {
    for (const xmlAttr* attribute = element->properties; attribute != nullptr;
         attribute = attribute->next) {
        if (View(attribute->name) != localName) {
            continue;
        }
        const std::string_view uri =
            attribute->ns == nullptr ? std::string_view() : View(attribute->ns->href);
        if (uri == namespaceUri) {
            return attribute;
        }
    }
    return nullptr;
}

std::string_view AttributeValue(const xmlAttr* attribute) {
    const xmlNode* value = attribute->children;
    if (value == nullptr) {
        return {};
    }
    // Predefined and character references are substituted while parsing and
    // other entities cannot be declared, so the value is a single text node.
    return View(value->content);
}

bool IsBlankText(const xmlNode* node) {
    if (node->type != XML_TEXT_NODE) {
        return false;
    }
    const std::string_view text = View(node->content);
    // An empty text counts as blank too, since all_of holds for no characters. A no-break space is
    // not among the four and counts as content.
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; });
}

// Only blank text is passed over, so a comment or a processing instruction counts as content just
// as an element does.
bool HasContent(const xmlNode* node) {
    for (const xmlNode* child = node->children; child != nullptr; child = child->next) {
        if (!IsBlankText(child)) {
            return true;
        }
    }
    return false;
}

// Skips text, comments and other non-elements, and returns null when no element is left.
// NextElementSibling continues from the result, so the two together walk the child elements in
// document order.
const xmlNode* FirstElementChild(const xmlNode* node) {
    const xmlNode* child = node->children;
    while (child != nullptr && child->type != XML_ELEMENT_NODE) {
        child = child->next;
    }
    return child;
}

const xmlNode* NextElementSibling(const xmlNode* node) {
    const xmlNode* sibling = node->next;
    while (sibling != nullptr && sibling->type != XML_ELEMENT_NODE) {
        sibling = sibling->next;
    }
    return sibling;
}

std::string NodeXml(const xmlNode* node) {
    std::string out;
    AppendNodeXml(out, node);
    return out;
}

// Writes the children in order without the node's own tags: <a>x<b/></a> gives x<b/>. Namespace
// declarations made on the node or its ancestors are not repeated in the result.
std::string ChildrenXml(const xmlNode* node) {
    std::string out;
    for (const xmlNode* child = node->children; child != nullptr; child = child->next) {
        AppendNodeXml(out, child);
    }
    return out;
}

std::string TextContent(const xmlNode* node) {
    const auto freeText = [](xmlChar* text) { xmlFree(text); };
    // libxml2 returns a new string joining the text of all descendants, so <a>x<b>y</b></a> gives
    // xy. The guard frees it after the copy is made.
    std::unique_ptr<xmlChar, decltype(freeText)> text(xmlNodeGetContent(node), freeText);
    return std::string(View(text.get()));
}

} // namespace xml

} // namespace base
