#include "quotes/SoapResponse.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/TextKeys.h"
#include "base/XmlTree.h"
#include "numbers/NumberErrors.h"
#include "numbers/NumberText.h"
#include "quotes/AsciiText.h"
#include "quotes/ServiceErrors.h"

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
constexpr const char* kTextBudgetExceeded = "Instrument ids exceed the size of the answer";
constexpr const char* kTextsExceedAnswer = "The texts taken from the answer exceed its size";
constexpr const char* kRecordBudgetExceeded = "The answer holds more records than its size allows";
constexpr std::size_t kRecordBudgetPerByte = 2;
// A slot costs as much as the smallest item's node in the tree, and items as
// small as "<i/>" would make the two together eight times the answer: the
// slots are held to three bytes per byte, which a run of "<item/>" meets.
constexpr const char* kItemBudgetExceeded = "The answer holds more items than its size allows";
constexpr std::size_t kItemBudgetPerByte = 3;
// Answer text in a message or a fault (echoed XML, a fault's texts, a price
// that is not a number) is cut past this many bytes and marked; a real
// answer's texts are far smaller.
constexpr std::size_t kMaxMessageText = std::size_t{64} * 1024;
constexpr std::string_view kCutMark = "...";
// Texts the decoder builds from the answer (instrument ids copied into
// records, serialized children, messages), per byte of the answer, plus a
// fixed allowance: an answer's own ids, each copied once, fit twice over.
constexpr std::size_t kTextBudgetPerByte = 2;
constexpr std::size_t kTextBudgetAllowance = std::size_t{64} * 1024;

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

using NodeId = base::XmlTree::NodeId;
constexpr NodeId kNone = base::XmlTree::kNone;

base::XmlTree ParseResponse(std::string_view body) {
    if (body.find_first_not_of(" \t\r\n") == std::string_view::npos) {
        throw MalformedResponseError(kNoDocumentElement);
    }
    try {
        return base::XmlTree::Parse(body);
    } catch (const base::XmlParseError& error) {
        throw MalformedResponseError(error.what());
    }
}

// Every text built from one answer is charged here before it is allocated,
// measured first where it is serialized: a serialization can be several
// times what it comes from (each '"' of an attribute becomes "&quot;").
class TextBudget {
public:
    explicit TextBudget(std::size_t answerSize)
        : m_left(answerSize * kTextBudgetPerByte + kTextBudgetAllowance) {}

    // Refuses the answer with `refusal` when the bytes do not fit.
    void Charge(std::size_t bytes, const char* refusal = kTextsExceedAnswer) {
        if (bytes > m_left) {
            throw MalformedResponseError(refusal);
        }
        m_left -= bytes;
    }

private:
    std::size_t m_left;
};

// Answer text for a message: the whole text of `length` bytes, or its first
// kMaxMessageText bytes (cut at a character's start) and "...". append(out,
// limit) appends at most limit bytes of it and says whether it was whole.
template <typename Append>
std::string MessageText(TextBudget& budget, std::size_t length, Append append) {
    const bool cut = length > kMaxMessageText;
    const std::size_t size = cut ? kMaxMessageText + kCutMark.size() : length;
    budget.Charge(size);
    std::string out;
    out.reserve(size);
    append(out, kMaxMessageText);
    if (cut) {
        out.append(kCutMark);
    }
    return out;
}

std::string EchoedXml(const base::XmlTree& tree, NodeId element, TextBudget& budget) {
    return MessageText(budget, tree.NodeXmlLength(element),
                       [&](std::string& out, std::size_t limit) {
                           return tree.AppendNodeXml(out, element, limit);
                       });
}

std::string MessageTextContent(const base::XmlTree& tree, NodeId element, TextBudget& budget) {
    if (element == kNone) {
        return {};
    }
    return MessageText(budget, tree.TextContentLength(element),
                       [&](std::string& out, std::size_t limit) {
                           return tree.AppendTextContent(out, element, limit);
                       });
}

// Checks the envelope and returns its body, or kNone when it has none.
NodeId BodyOf(const base::XmlTree& tree) {
    const NodeId envelope = tree.Root();
    if (envelope == kNone) {
        throw MalformedResponseError(kNoDocumentElement);
    }
    if (tree.LocalName(envelope) != kEnvelopeName ||
        tree.NamespaceUri(envelope) != kEnvelopeNamespace) {
        std::string message = "DocumentElement ";
        message.append(kEnvelopeNamespace).append(":").append(kEnvelopeName);
        message.append(" expected, ").append(tree.NamespaceUri(envelope)).append(":");
        message.append(tree.LocalName(envelope)).append(" found");
        throw MalformedResponseError(message);
    }
    if (!tree.HasContent(envelope)) {
        throw MalformedResponseError(kEmptyEnvelope);
    }
    NodeId header = kNone;
    NodeId body = kNone;
    for (NodeId child = tree.FirstElementChild(envelope); child != kNone;
         child = tree.NextElementSibling(child, envelope)) {
        const std::string_view name = tree.LocalName(child);
        NodeId* part = name == kHeaderName ? &header : name == kBodyName ? &body : nullptr;
        if (part == nullptr) {
            continue;
        }
        if (*part != kNone) {
            throw MalformedResponseError(kDuplicatePart);
        }
        *part = child;
    }
    return body;
}

// Of each part, the last one counts; only those are built.
[[noreturn]] void ThrowFault(const base::XmlTree& tree, NodeId fault, TextBudget& budget) {
    NodeId code = kNone;
    NodeId text = kNone;
    NodeId actor = kNone;
    NodeId detail = kNone;
    for (NodeId child = tree.FirstElementChild(fault); child != kNone;
         child = tree.NextElementSibling(child, fault)) {
        const std::string_view name = tree.LocalName(child);
        if (ascii::EqualsIgnoringCase(name, "faultcode")) {
            code = child;
        } else if (ascii::EqualsIgnoringCase(name, "faultstring")) {
            text = child;
        } else if (ascii::EqualsIgnoringCase(name, "faultactor")) {
            actor = child;
        } else if (ascii::EqualsIgnoringCase(name, "detail")) {
            detail = child;
        }
    }
    throw SoapFault(MessageTextContent(tree, text, budget), MessageTextContent(tree, code, budget),
                    MessageTextContent(tree, actor, budget),
                    detail == kNone ? std::string() : EchoedXml(tree, detail, budget));
}

// The body's first element child, or kNone; raises it when it is a fault.
NodeId ResponseElementOf(const base::XmlTree& tree, NodeId body, TextBudget& budget) {
    const NodeId response = body == kNone ? kNone : tree.FirstElementChild(body);
    if (response != kNone && tree.LocalName(response) == kFaultName) {
        ThrowFault(tree, response, budget);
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
NodeId ReturnElementOf(const base::XmlTree& tree, NodeId response) {
    const NodeId first = tree.FirstElementChild(response);
    if (first != kNone && tree.NextElementSibling(first, response) == kNone) {
        return first;
    }
    for (NodeId child = first; child != kNone; child = tree.NextElementSibling(child, response)) {
        if (IsReturnName(tree.LocalName(child))) {
            return child;
        }
    }
    return kNone;
}

// Resolves href="#id" against the children of the response element, then of
// each ancestor in turn. Each level's ids are indexed once, on first use, so
// resolving every item of a multi-reference answer stays linear.
class ReferenceResolver {
public:
    ReferenceResolver(const base::XmlTree& tree, NodeId responseElement)
        : m_tree(tree)
        , m_href(tree.FindName(kHrefAttribute))
        , m_id(tree.FindName(kIdAttribute)) {
        std::vector<NodeId> ancestors = tree.AncestorsOf(responseElement);
        m_levels.push_back(Level{responseElement, std::nullopt});
        for (auto level = ancestors.rbegin(); level != ancestors.rend(); ++level) {
            m_levels.push_back(Level{*level, std::nullopt});
        }
        m_levels.push_back(Level{base::XmlTree::kDocument, std::nullopt});
    }

    // The element referred to, or the element itself when it refers to nothing
    // that exists.
    NodeId Resolve(NodeId element) {
        if (m_href == kNone) {
            return element;
        }
        const std::optional<std::string_view> target = m_tree.AttributeNamed(element, m_href);
        if (!target || target->empty() || target->front() != '#') {
            return element;
        }
        const std::string_view id = target->substr(1);
        for (Level& level : m_levels) {
            if (const std::uint32_t found = IndexOf(level).Find(id);
                found != base::SortedIds::kAbsent) {
                return found;
            }
        }
        return element;
    }

private:
    // Keys point into the tree, which outlives the resolver.
    struct Level {
        NodeId parent;
        std::optional<base::SortedIds> ids;
    };

    const base::SortedIds& IndexOf(Level& level) {
        if (!level.ids) {
            std::size_t children = 0;
            for (NodeId child = m_tree.FirstElementChild(level.parent); child != kNone;
                 child = m_tree.NextElementSibling(child, level.parent)) {
                ++children;
            }
            std::vector<base::SortedIds::Entry> ids;
            ids.reserve(children);
            for (NodeId child = m_tree.FirstElementChild(level.parent); child != kNone;
                 child = m_tree.NextElementSibling(child, level.parent)) {
                if (const auto id = m_tree.AttributeNamed(child, m_id)) {
                    ids.push_back({*id, child});
                }
            }
            // The first element of an id in document order is kept.
            level.ids.emplace().Assign(std::move(ids));
        }
        return *level.ids;
    }

    const base::XmlTree& m_tree;
    // Names of the attributes, kNone when the answer has none.
    NodeId m_href;
    NodeId m_id;
    std::vector<Level> m_levels;
};

bool IsNil(const base::XmlTree& tree, NodeId item, NodeId hrefName) {
    for (const std::string_view name : kNilAttributes) {
        const auto nil = tree.Attribute(item, name, kSchemaInstanceNamespace);
        if (nil && (*nil == "1" || ascii::EqualsIgnoringCase(*nil, "true"))) {
            return true;
        }
    }
    return !tree.HasContent(item) && !tree.AttributeNamed(item, hrefName);
}

// Decodes the items and records of one response. The records live in one
// block, reserved for one record per item so that it never moves, and every
// slot shares that block: one allocation instead of one per record keeps
// decoding close to the parser's own cost.
//
// Every element reached through a reference is decoded once: a record per
// id, a price or an instrument id per field element. Copies of one long
// instrument id into many records are what stays; their total is held to a
// budget proportional to the answer.
class QuoteReader {
public:
    QuoteReader(const base::XmlTree& tree, NodeId responseElement, char decimalSeparator,
                std::size_t answerSize, TextBudget& budget)
        : m_tree(tree)
        , m_references(tree, responseElement)
        , m_hrefName(tree.FindName(kHrefAttribute))
        , m_idName(tree.FindName(kIdAttribute))
        , m_decimalSeparator(decimalSeparator)
        , m_budget(budget)
        , m_recordBudget(answerSize * kRecordBudgetPerByte + kTextBudgetAllowance)
        , m_itemBudget(answerSize * kItemBudgetPerByte + kTextBudgetAllowance) {}

    ArrayOfMnQuote ReadArray(NodeId array) {
        const NodeId resolved = m_references.Resolve(array);
        std::size_t count = 0;
        std::size_t records = 0;
        for (NodeId item = m_tree.FirstElementChild(resolved); item != kNone;
             item = m_tree.NextElementSibling(item, resolved)) {
            ++count;
            records += IsNil(m_tree, item, m_hrefName) ? 0 : 1;
        }
        if (count > m_itemBudget / sizeof(QuoteSlot)) {
            throw MalformedResponseError(kItemBudgetExceeded);
        }
        ReserveRecords(records);
        IndexItemIds(resolved, count, records);
        ArrayOfMnQuote slots;
        slots.reserve(count);
        for (NodeId item = m_tree.FirstElementChild(resolved); item != kNone;
             item = m_tree.NextElementSibling(item, resolved)) {
            slots.push_back(ReadItem(item, slots));
        }
        return slots;
    }

    QuoteSlot ReadSingle(NodeId item) {
        ReserveRecords(1);
        return ReadItem(item, {});
    }

private:
    // A record is several times the smallest item that makes one, so the
    // records of an answer are held to a budget that real answers, whose
    // items are hundreds of bytes, stay far below.
    void ReserveRecords(std::size_t items) {
        if (items > m_recordBudget / sizeof(mnQuote)) {
            throw MalformedResponseError(kRecordBudgetExceeded);
        }
        m_records = std::make_shared<std::vector<mnQuote>>();
        m_records->reserve(items);
    }

    // Items whose element has an id share the record of the first item with
    // that id: the position of that item per id, kept only when some id is
    // met more than once.
    // The elements the items resolve to are kept for reading them.
    void IndexItemIds(NodeId array, std::size_t count, std::size_t records) {
        if (m_idName == kNone) {
            return;
        }
        std::vector<base::SortedIds::Entry> ids;
        ids.reserve(records);
        m_resolvedItems.assign(count, kNone);
        std::uint32_t position = 0;
        for (NodeId item = m_tree.FirstElementChild(array); item != kNone;
             item = m_tree.NextElementSibling(item, array), ++position) {
            if (IsNil(m_tree, item, m_hrefName)) {
                continue;
            }
            const NodeId resolved = m_references.Resolve(item);
            m_resolvedItems[position] = resolved;
            if (const auto id = m_tree.AttributeNamed(resolved, m_idName)) {
                ids.push_back({*id, position});
            }
        }
        m_firstItemOfId.Assign(std::move(ids));
        // Ids met once each share nothing: no lookups per item then.
        if (!m_firstItemOfId.HadRepeatedKeys()) {
            m_firstItemOfId.Assign({});
        }
    }

    // earlier: the slots of the items before this one.
    QuoteSlot ReadItem(NodeId item, const ArrayOfMnQuote& earlier) {
        if (IsNil(m_tree, item, m_hrefName)) {
            return nullptr;
        }
        const std::size_t position = earlier.size();
        const NodeId resolved = position < m_resolvedItems.size() ? m_resolvedItems[position]
                                                                  : m_references.Resolve(item);
        if (const auto id = m_firstItemOfId.Size() == 0
                                ? std::nullopt
                                : m_tree.AttributeNamed(resolved, m_idName)) {
            const std::uint32_t first = m_firstItemOfId.Find(*id);
            if (first < earlier.size()) {
                return earlier[first];
            }
        }
        return ReadRecord(resolved);
    }

    // Makes at most one record per item read, within the reserved block.
    QuoteSlot ReadRecord(NodeId record) {
        std::array<NodeId, kFieldCount> fields;
        fields.fill(kNone);
        for (NodeId child = m_tree.FirstElementChild(record); child != kNone;
             child = m_tree.NextElementSibling(child, record)) {
            const std::size_t field = FieldOf(child);
            if (field < kFieldCount && fields[field] == kNone) {
                fields[field] = child;
            }
        }
        mnQuote& quote = m_records->emplace_back();
        if (fields[Instrumentid] != kNone) {
            ReadInstrument(fields[Instrumentid], quote.MnInstrumentid);
        }
        for (const auto& [field, member] : kPriceFields) {
            if (fields[field] != kNone) {
                quote.*member = ReadPriceField(fields[field]);
            }
        }
        return QuoteSlot(m_records, &quote);
    }

    // The field an element's local name stands for, or kFieldCount; looked
    // up once per name of the answer.
    std::size_t FieldOf(NodeId element) {
        const std::uint32_t key = m_tree.LocalNameKey(element);
        if (key >= m_fieldOfName.size()) {
            m_fieldOfName.resize(key + 1, kUnknownField);
        }
        std::uint8_t& field = m_fieldOfName[key];
        if (field == kUnknownField) {
            const std::string_view name = m_tree.LocalName(element);
            field = static_cast<std::uint8_t>(
                std::find(kFieldNames.begin(), kFieldNames.end(), name) - kFieldNames.begin());
        }
        return field;
    }

    void ReadInstrument(NodeId field, std::string& out) {
        const NodeId value = m_references.Resolve(field);
        if (value == field) {
            out = ValueCopy(value);
            return;
        }
        auto known = m_instruments.find(value);
        if (known == m_instruments.end()) {
            known = m_instruments.emplace(value, ValueCopy(value)).first;
        }
        m_budget.Charge(known->second.size(), kTextBudgetExceeded);
        out = known->second;
    }

    // The sole text child's content, else the XML text of all child nodes.
    std::string ValueCopy(NodeId value) {
        if (const auto only = m_tree.SoleText(value)) {
            m_budget.Charge(only->size(), kTextBudgetExceeded);
            return std::string(*only);
        }
        const std::size_t length = m_tree.ChildrenXmlLength(value);
        m_budget.Charge(length, kTextBudgetExceeded);
        std::string out;
        out.reserve(length);
        m_tree.AppendChildrenXml(out, value);
        return out;
    }

    double ReadPriceField(NodeId field) {
        const NodeId value = m_references.Resolve(field);
        if (value == field) {
            return ReadPriceOf(value);
        }
        if (const auto known = m_prices.find(value); known != m_prices.end()) {
            return known->second;
        }
        // A bad price fails the whole call, so only good ones are kept.
        const double price = ReadPriceOf(value);
        m_prices.emplace(value, price);
        return price;
    }

    // The sole text child's content, else the XML text of all child nodes:
    // markup whenever it is not empty, which no number holds, so a long one
    // is not built beyond what its message shows.
    double ReadPriceOf(NodeId value) {
        if (const auto only = m_tree.SoleText(value)) {
            return ReadPrice(*only);
        }
        const std::size_t length = m_tree.ChildrenXmlLength(value);
        if (length > kMaxMessageText) {
            throw NotANumber(
                MessageText(m_budget, length, [&](std::string& out, std::size_t limit) {
                    return m_tree.AppendChildrenXml(out, value, limit);
                }));
        }
        m_budget.Charge(length);
        m_valueText.clear();
        m_tree.AppendChildrenXml(m_valueText, value);
        return ReadPrice(m_valueText);
    }

    // A price that is not a number fails the call like every other fault of
    // the answer, with the conversion's own text, cut when it is long. A long
    // text with a character no number has is refused without converting it,
    // as the conversion's message would copy it whole.
    double ReadPrice(std::string_view text) {
        if (text.size() > kMaxMessageText) {
            if (!HasOnlyNumberCharacters(text)) {
                throw NotANumber(CutText(text));
            }
            // The conversion's message, which holds the whole text.
            m_budget.Charge(text.size());
        }
        try {
            return ConvertPrice(text);
        } catch (const numbers::ConversionError& error) {
            if (text.size() > kMaxMessageText) {
                throw NotANumber(CutText(text));
            }
            throw MalformedResponseError(error.what());
        }
    }

    bool HasOnlyNumberCharacters(std::string_view text) const {
        return std::all_of(text.begin(), text.end(), [this](char c) {
            return (c >= '0' && c <= '9') || c == ' ' || c == '+' || c == '-' || c == 'e' ||
                   c == 'E' || c == '.' || c == m_decimalSeparator;
        });
    }

    std::string CutText(std::string_view text) {
        return MessageText(m_budget, text.size(), [&](std::string& out, std::size_t limit) {
            std::size_t take = std::min(limit, text.size());
            while (take > 0 && take < text.size() &&
                   (static_cast<unsigned char>(text[take]) & 0xC0U) == 0x80U) {
                --take;
            }
            out.append(text.substr(0, take));
            return take == text.size();
        });
    }

    // The conversion's error for a text already cut, its first "." replaced
    // as the conversion would have.
    MalformedResponseError NotANumber(std::string text) {
        if (const auto dot = text.find('.'); dot != std::string::npos) {
            text[dot] = m_decimalSeparator;
        }
        m_budget.Charge(text.size());
        return MalformedResponseError(numbers::ConversionError(text).what());
    }

    double ConvertPrice(std::string_view text) {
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
            return static_cast<double>(numbers::TextToNumber(text, m_decimalSeparator));
        }
        m_budget.Charge(text.size());
        m_localisedText.assign(text);
        m_localisedText[dot] = m_decimalSeparator;
        return static_cast<double>(numbers::TextToNumber(m_localisedText, m_decimalSeparator));
    }

    const base::XmlTree& m_tree;
    ReferenceResolver m_references;
    NodeId m_hrefName;
    NodeId m_idName;
    std::shared_ptr<std::vector<mnQuote>> m_records;
    // Per id of an item's element, the first item with it.
    base::SortedIds m_firstItemOfId;
    std::vector<NodeId> m_resolvedItems;
    // Values of referenced field elements, decoded once each.
    std::unordered_map<NodeId, std::string> m_instruments;
    std::unordered_map<NodeId, double> m_prices;
    char m_decimalSeparator;
    static constexpr std::uint8_t kUnknownField = UINT8_MAX;
    std::vector<std::uint8_t> m_fieldOfName;
    TextBudget& m_budget;
    std::size_t m_recordBudget;
    std::size_t m_itemBudget;
    std::string m_valueText;
    std::string m_localisedText;
};

} // namespace

ArrayOfMnQuote DecodeMnGetQuotesResponse(std::string_view body, char decimalSeparator) {
    const base::XmlTree tree = ParseResponse(body);
    TextBudget budget(body.size());
    const NodeId response = ResponseElementOf(tree, BodyOf(tree), budget);
    if (response == kNone) {
        return {};
    }
    const NodeId result = ReturnElementOf(tree, response);
    if (result == kNone) {
        std::string message(kNoResultElement);
        message.append("\"").append(EchoedXml(tree, response, budget)).append("\"");
        throw MalformedResponseError(message);
    }
    return QuoteReader(tree, response, decimalSeparator, body.size(), budget).ReadArray(result);
}

QuoteSlot DecodeMnGetQuotesByInstrumentResponse(std::string_view body, char decimalSeparator) {
    const base::XmlTree tree = ParseResponse(body);
    TextBudget budget(body.size());
    const NodeId response = ResponseElementOf(tree, BodyOf(tree), budget);
    if (response == kNone) {
        return nullptr;
    }
    const NodeId result = ReturnElementOf(tree, response);
    if (result == kNone) {
        return nullptr;
    }
    return QuoteReader(tree, response, decimalSeparator, body.size(), budget).ReadSingle(result);
}

} // namespace quotes
