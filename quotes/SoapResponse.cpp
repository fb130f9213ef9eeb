#include "quotes/SoapResponse.h"

#include <array>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "quotes/AsciiText.h"
#include "quotes/ServiceErrors.h"
#include "quotes/XmlDocument.h"
#include "rates/NumberText.h"

namespace quotes {

namespace {

constexpr std::string_view kEnvelopeNamespace = "http://schemas.xmlsoap.org/soap/envelope/";
constexpr std::string_view kSchemaInstanceNamespace = "http://www.w3.org/2001/XMLSchema-instance";
constexpr std::string_view kEnvelopeName = "Envelope";
constexpr std::string_view kHeaderName = "Header";
constexpr std::string_view kBodyName = "Body";
constexpr std::string_view kFaultName = "Fault";
constexpr std::string_view kHrefAttribute = "href";
constexpr std::string_view kIdAttribute = "id";
constexpr std::array<std::string_view, 2> kNilAttributes = {"nil", "NULL"};
// Split from the toolkit's return-name list "Result;Return"; matched in any case.
constexpr std::array<std::string_view, 2> kReturnNames = {"Result", "Return"};

constexpr const char* kNoDocumentElement = "Invalid SOAP Response";
constexpr const char* kEmptyEnvelope = "Invalid SOAP request";
constexpr const char* kDuplicatePart = "Invalid SOAP response";
constexpr std::string_view kNoResultElement =
    "SOAP Response Packet: result element expected, received ";

// The fields of mnQuote in declaration order, which is also the order in
// which they are decoded (and so which bad price is reported first).
enum Field : std::size_t { Instrumentid, Bid, Ask, High, Low, Close, kFieldCount };
constexpr std::array<std::string_view, kFieldCount> kFieldNames = {
    "MnInstrumentid", "MnBid", "MnAsk", "MnHigh", "MnLow", "MnClose"};
constexpr std::array<std::pair<Field, double mnQuote::*>, kFieldCount - 1> kPriceFields = {{
    {Bid, &mnQuote::MnBid},
    {Ask, &mnQuote::MnAsk},
    {High, &mnQuote::MnHigh},
    {Low, &mnQuote::MnLow},
    {Close, &mnQuote::MnClose},
}};

constexpr std::string_view kNaNText = "NaN";
constexpr std::string_view kInfinityText = "INF";
constexpr std::string_view kNegativeInfinityText = "-INF";

bool HasAttribute(const xmlNode* element, std::string_view name) {
    return xml::FindAttribute(element, name) != nullptr;
}

XmlDocument ParseResponse(std::string_view body) {
    if (body.find_first_not_of(" \t\r\n") == std::string_view::npos) {
        throw MalformedResponseError(kNoDocumentElement);
    }
    try {
        return XmlDocument::Parse(body);
    } catch (const XmlParseError& error) {
        throw MalformedResponseError(error.what());
    }
}

// Checks the envelope and returns its body, or nullptr when it has none.
const xmlNode* BodyOf(const XmlDocument& document) {
    const xmlNode* envelope = document.Root();
    if (envelope == nullptr) {
        throw MalformedResponseError(kNoDocumentElement);
    }
    if (xml::LocalName(envelope) != kEnvelopeName ||
        xml::NamespaceUri(envelope) != kEnvelopeNamespace) {
        std::string message = "DocumentElement ";
        message.append(kEnvelopeNamespace).append(":").append(kEnvelopeName);
        message.append(" expected, ").append(xml::NamespaceUri(envelope)).append(":");
        message.append(xml::LocalName(envelope)).append(" found");
        throw MalformedResponseError(message);
    }
    if (!xml::HasContent(envelope)) {
        throw MalformedResponseError(kEmptyEnvelope);
    }
    const xmlNode* header = nullptr;
    const xmlNode* body = nullptr;
    for (const xmlNode* child = xml::FirstElementChild(envelope); child != nullptr;
         child = xml::NextElementSibling(child)) {
        const std::string_view name = xml::LocalName(child);
        const xmlNode** part = name == kHeaderName ? &header : name == kBodyName ? &body : nullptr;
        if (part == nullptr) {
            continue;
        }
        if (*part != nullptr) {
            throw MalformedResponseError(kDuplicatePart);
        }
        *part = child;
    }
    return body;
}

[[noreturn]] void ThrowFault(const xmlNode* fault) {
    std::string code;
    std::string text;
    std::string actor;
    std::string detail;
    for (const xmlNode* child = xml::FirstElementChild(fault); child != nullptr;
         child = xml::NextElementSibling(child)) {
        const std::string_view name = xml::LocalName(child);
        if (ascii::EqualsIgnoringCase(name, "faultcode")) {
            code = xml::TextContent(child);
        } else if (ascii::EqualsIgnoringCase(name, "faultstring")) {
            text = xml::TextContent(child);
        } else if (ascii::EqualsIgnoringCase(name, "faultactor")) {
            actor = xml::TextContent(child);
        } else if (ascii::EqualsIgnoringCase(name, "detail")) {
            detail = xml::NodeXml(child);
        }
    }
    throw SoapFault(text, std::move(code), std::move(actor), std::move(detail));
}

// The body's first element child, or nullptr; raises it when it is a fault.
const xmlNode* ResponseElementOf(const xmlNode* body) {
    const xmlNode* response = body == nullptr ? nullptr : xml::FirstElementChild(body);
    if (response != nullptr && xml::LocalName(response) == kFaultName) {
        ThrowFault(response);
    }
    return response;
}

bool IsReturnName(std::string_view name) {
    for (const std::string_view candidate : kReturnNames) {
        if (ascii::EqualsIgnoringCase(name, candidate)) {
            return true;
        }
    }
    return false;
}

// A sole element child whatever its name, else the first named like a return.
const xmlNode* ReturnElementOf(const xmlNode* response) {
    const xmlNode* first = xml::FirstElementChild(response);
    if (first != nullptr && xml::NextElementSibling(first) == nullptr) {
        return first;
    }
    for (const xmlNode* child = first; child != nullptr; child = xml::NextElementSibling(child)) {
        if (IsReturnName(xml::LocalName(child))) {
            return child;
        }
    }
    return nullptr;
}

// Resolves href="#id" against the children of the response element, then of
// each ancestor in turn. Each level's ids are indexed once, on first use, so
// resolving every item of a multi-reference answer stays linear.
class ReferenceResolver {
public:
    explicit ReferenceResolver(const xmlNode* responseElement) {
        for (const xmlNode* level = responseElement; level != nullptr; level = level->parent) {
            m_levels.push_back(Level{level, std::nullopt});
        }
    }

    // The element referred to, or the element itself when it refers to nothing
    // that exists.
    const xmlNode* Resolve(const xmlNode* element) {
        const xmlAttr* href = xml::FindAttribute(element, kHrefAttribute);
        if (href == nullptr) {
            return element;
        }
        const std::string_view target = xml::AttributeValue(href);
        if (target.empty() || target.front() != '#') {
            return element;
        }
        const std::string_view id = target.substr(1);
        for (Level& level : m_levels) {
            const Index& index = IndexOf(level);
            if (const auto found = index.find(id); found != index.end()) {
                return found->second;
            }
        }
        return element;
    }

private:
    // Keys point into the document, which outlives the resolver.
    using Index = std::unordered_map<std::string_view, const xmlNode*>;
    struct Level {
        const xmlNode* parent;
        std::optional<Index> ids;
    };

    static const Index& IndexOf(Level& level) {
        if (!level.ids) {
            level.ids.emplace();
            std::size_t children = 0;
            for (const xmlNode* child = xml::FirstElementChild(level.parent); child != nullptr;
                 child = xml::NextElementSibling(child)) {
                ++children;
            }
            level.ids->reserve(children);
            for (const xmlNode* child = xml::FirstElementChild(level.parent); child != nullptr;
                 child = xml::NextElementSibling(child)) {
                if (const xmlAttr* id = xml::FindAttribute(child, kIdAttribute)) {
                    // emplace keeps the first element of an id in document order.
                    level.ids->emplace(xml::AttributeValue(id), child);
                }
            }
        }
        return *level.ids;
    }

    std::vector<Level> m_levels;
};

bool IsNil(const xmlNode* item) {
    for (const std::string_view name : kNilAttributes) {
        const xmlAttr* nil = xml::FindAttribute(item, name, kSchemaInstanceNamespace);
        if (nil == nullptr) {
            continue;
        }
        const std::string_view value = xml::AttributeValue(nil);
        if (value == "1" || ascii::EqualsIgnoringCase(value, "true")) {
            return true;
        }
    }
    return !xml::HasContent(item) && !HasAttribute(item, kHrefAttribute);
}

// Decodes the items and records of one response. The records live in one
// block, reserved for one record per item so that it never moves, and every
// slot shares that block: one allocation instead of one per record keeps
// decoding close to the parser's own cost.
class QuoteReader {
public:
    QuoteReader(const xmlNode* responseElement, char decimalSeparator)
        : m_references(responseElement)
        , m_decimalSeparator(decimalSeparator) {}

    ArrayOfMnQuote ReadArray(const xmlNode* array) {
        const xmlNode* resolved = m_references.Resolve(array);
        std::size_t count = 0;
        for (const xmlNode* item = xml::FirstElementChild(resolved); item != nullptr;
             item = xml::NextElementSibling(item)) {
            ++count;
        }
        ReserveRecords(count);
        ArrayOfMnQuote slots;
        slots.reserve(count);
        for (const xmlNode* item = xml::FirstElementChild(resolved); item != nullptr;
             item = xml::NextElementSibling(item)) {
            slots.push_back(ReadItem(item));
        }
        return slots;
    }

    QuoteSlot ReadSingle(const xmlNode* item) {
        ReserveRecords(1);
        return ReadItem(item);
    }

private:
    void ReserveRecords(std::size_t items) {
        m_records = std::make_shared<std::vector<mnQuote>>();
        m_records->reserve(items);
    }

    QuoteSlot ReadItem(const xmlNode* item) {
        if (IsNil(item)) {
            return nullptr;
        }
        const xmlNode* resolved = m_references.Resolve(item);
        const xmlAttr* idAttribute = xml::FindAttribute(resolved, kIdAttribute);
        if (idAttribute == nullptr) {
            return ReadRecord(resolved);
        }
        const std::string_view id = xml::AttributeValue(idAttribute);
        if (const auto known = m_recordsById.find(id); known != m_recordsById.end()) {
            return known->second;
        }
        QuoteSlot record = ReadRecord(resolved);
        if (m_recordsById.empty()) {
            m_recordsById.reserve(m_records->capacity());
        }
        m_recordsById.emplace(id, record);
        return record;
    }

    // Makes at most one record per item read, within the reserved block.
    QuoteSlot ReadRecord(const xmlNode* record) {
        std::array<const xmlNode*, kFieldCount> fields{};
        for (const xmlNode* child = xml::FirstElementChild(record); child != nullptr;
             child = xml::NextElementSibling(child)) {
            const std::string_view name = xml::LocalName(child);
            for (std::size_t field = 0; field < kFieldCount; ++field) {
                if (name == kFieldNames[field]) {
                    if (fields[field] == nullptr) {
                        fields[field] = child;
                    }
                    break;
                }
            }
        }
        mnQuote& quote = m_records->emplace_back();
        if (fields[Instrumentid] != nullptr) {
            quote.MnInstrumentid = std::string(ValueText(fields[Instrumentid]));
        }
        for (const auto& [field, member] : kPriceFields) {
            if (fields[field] != nullptr) {
                quote.*member = ReadPrice(ValueText(fields[field]));
            }
        }
        return QuoteSlot(m_records, &quote);
    }

    // The sole text child's content, else the XML text of all child nodes.
    // The view lives until the next call.
    std::string_view ValueText(const xmlNode* field) {
        const xmlNode* value = m_references.Resolve(field);
        const xmlNode* only = value->children;
        if (only != nullptr && only->next == nullptr && only->type == XML_TEXT_NODE) {
            return only->content == nullptr
                       ? std::string_view()
                       : std::string_view(reinterpret_cast<const char*>(only->content));
        }
        m_valueText = xml::ChildrenXml(value);
        return m_valueText;
    }

    double ReadPrice(std::string_view text) {
        if (ascii::EqualsIgnoringCase(text, kNaNText)) {
            return std::numeric_limits<double>::quiet_NaN();
        }
        if (ascii::EqualsIgnoringCase(text, kInfinityText)) {
            return std::numeric_limits<double>::infinity();
        }
        if (ascii::EqualsIgnoringCase(text, kNegativeInfinityText)) {
            return -std::numeric_limits<double>::infinity();
        }
        const auto dot = text.find('.');
        if (dot == std::string_view::npos || m_decimalSeparator == '.') {
            return static_cast<double>(rates::TextToNumber(text, m_decimalSeparator));
        }
        m_localisedText.assign(text);
        m_localisedText[dot] = m_decimalSeparator;
        return static_cast<double>(rates::TextToNumber(m_localisedText, m_decimalSeparator));
    }

    ReferenceResolver m_references;
    std::shared_ptr<std::vector<mnQuote>> m_records;
    // Records per id, so that every reference to one id shares its record.
    std::unordered_map<std::string_view, QuoteSlot> m_recordsById;
    char m_decimalSeparator;
    std::string m_valueText;
    std::string m_localisedText;
};

} // namespace

ArrayOfMnQuote DecodeMnGetQuotesResponse(std::string_view body, char decimalSeparator) {
    const XmlDocument document = ParseResponse(body);
    const xmlNode* response = ResponseElementOf(BodyOf(document));
    if (response == nullptr) {
        return {};
    }
    const xmlNode* result = ReturnElementOf(response);
    if (result == nullptr) {
        std::string message(kNoResultElement);
        message.append("\"").append(xml::NodeXml(response)).append("\"");
        throw MalformedResponseError(message);
    }
    return QuoteReader(response, decimalSeparator).ReadArray(result);
}

QuoteSlot DecodeMnGetQuotesByInstrumentResponse(std::string_view body, char decimalSeparator) {
    const XmlDocument document = ParseResponse(body);
    const xmlNode* response = ResponseElementOf(BodyOf(document));
    if (response == nullptr) {
        return nullptr;
    }
    const xmlNode* result = ReturnElementOf(response);
    if (result == nullptr) {
        return nullptr;
    }
    return QuoteReader(response, decimalSeparator).ReadSingle(result);
}

} // namespace quotes
