#include "quotes/SoapRequest.h"

#include <cstdint>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/XmlDocument.h"
#include "quotes/ServiceErrors.h"

namespace quotes {
namespace {

constexpr const char* kNamespace = "http://quotes.zorvel.example/mnPrices/";
constexpr const char* kEnvelopeNs = "http://schemas.xmlsoap.org/soap/envelope/";
constexpr const char* kEncodingNs = "http://schemas.xmlsoap.org/soap/encoding/";

const std::string kHead =
    "<?xml version=\"1.0\"?>\n"
    "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" "
    "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
    "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
    "xmlns:SOAP-ENC=\"http://schemas.xmlsoap.org/soap/encoding/\">"
    "<SOAP-ENV:Body SOAP-ENV:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\">";
const std::string kTail = "</SOAP-ENV:Body></SOAP-ENV:Envelope>";

std::string MnGetQuotesDocument(const std::string& classIdText) {
    return kHead + "<NS1:MnGetQuotes xmlns:NS1=\"" + kNamespace +
           "\"><_MnClassID xsi:type=\"xsd:int\">" + classIdText +
           "</_MnClassID></NS1:MnGetQuotes>" + kTail;
}

std::string_view Text(const xmlChar* text) {
    return reinterpret_cast<const char*>(text);
}

TEST(SoapActionTest, IsNamespaceFollowedByOperationName) {
    EXPECT_EQ(SoapActionFor(kNamespace, kMnGetQuotesOperation),
              "http://quotes.zorvel.example/mnPrices/MnGetQuotes");
    EXPECT_EQ(SoapActionFor("urn:prices", kMnGetQuotesByInstrumentOperation),
              "urn:pricesMnGetQuotesByInstrument");
}

struct ClassIdCase {
    std::int32_t classId;
    const char* text;
};

void PrintTo(const ClassIdCase& c, std::ostream* os) {
    *os << "classId " << c.classId;
}

class ClassIdTextTest : public ::testing::TestWithParam<ClassIdCase> {};

TEST_P(ClassIdTextTest, RequestIsByteExact) {
    EXPECT_EQ(EncodeMnGetQuotesRequest(kNamespace, GetParam().classId),
              MnGetQuotesDocument(GetParam().text));
}

INSTANTIATE_TEST_SUITE_P(
    Values, ClassIdTextTest,
    ::testing::Values(ClassIdCase{1, "1"}, ClassIdCase{0, "0"}, ClassIdCase{-1, "-1"},
                      ClassIdCase{100, "100"},
                      ClassIdCase{std::numeric_limits<std::int32_t>::max(), "2147483647"},
                      ClassIdCase{std::numeric_limits<std::int32_t>::min(), "-2147483648"}));

TEST(SoapRequestTest, MnGetQuotesOfClassOneIsTheDocumentItself) {
    EXPECT_EQ(
        EncodeMnGetQuotesRequest(kNamespace, 1),
        "<?xml version=\"1.0\"?>\n<SOAP-ENV:Envelope "
        "xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" "
        "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
        "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
        "xmlns:SOAP-ENC=\"http://schemas.xmlsoap.org/soap/encoding/\"><SOAP-ENV:Body "
        "SOAP-ENV:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\"><NS1:MnGetQuotes "
        "xmlns:NS1=\"http://quotes.zorvel.example/mnPrices/\"><_MnClassID "
        "xsi:type=\"xsd:int\">1</_MnClassID></NS1:MnGetQuotes></SOAP-ENV:Body></"
        "SOAP-ENV:Envelope>");
}

TEST(SoapRequestTest, MnGetQuotesByInstrumentIsByteExact) {
    EXPECT_EQ(EncodeMnGetQuotesByInstrumentRequest(kNamespace, 1, "EURUSD"),
              kHead + "<NS1:MnGetQuotesByInstrument xmlns:NS1=\"" + kNamespace +
                  "\"><_MnClassID xsi:type=\"xsd:int\">1</_MnClassID><InstrumentId "
                  "xsi:type=\"xsd:string\">EURUSD</InstrumentId></NS1:MnGetQuotesByInstrument>" +
                  kTail);
}

// Reads the request back and checks the tree a SOAP server sees.
TEST(SoapRequestTest, ParsesBackIntoTheEncodedTree) {
    const base::XmlDocument document =
        base::XmlDocument::Parse(EncodeMnGetQuotesRequest(kNamespace, 1));
    const xmlNode* envelope = document.Root();
    EXPECT_EQ(base::xml::LocalName(envelope), "Envelope");
    EXPECT_EQ(base::xml::NamespaceUri(envelope), kEnvelopeNs);

    std::vector<std::pair<std::string, std::string>> declarations;
    for (const xmlNs* ns = envelope->nsDef; ns != nullptr; ns = ns->next) {
        declarations.emplace_back(Text(ns->prefix), Text(ns->href));
    }
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"SOAP-ENV", kEnvelopeNs},
        {"xsd", "http://www.w3.org/2001/XMLSchema"},
        {"xsi", "http://www.w3.org/2001/XMLSchema-instance"},
        {"SOAP-ENC", kEncodingNs}};
    EXPECT_EQ(declarations, expected);

    const xmlNode* body = envelope->children;
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->next, nullptr);
    EXPECT_EQ(base::xml::LocalName(body), "Body");
    const xmlAttr* style = base::xml::FindAttribute(body, "encodingStyle", kEnvelopeNs);
    ASSERT_NE(style, nullptr);
    EXPECT_EQ(base::xml::AttributeValue(style), kEncodingNs);

    const xmlNode* operation = body->children;
    ASSERT_NE(operation, nullptr);
    EXPECT_EQ(operation->next, nullptr);
    EXPECT_EQ(base::xml::LocalName(operation), "MnGetQuotes");
    EXPECT_EQ(base::xml::NamespaceUri(operation), kNamespace);
    ASSERT_NE(operation->nsDef, nullptr);
    EXPECT_EQ(Text(operation->nsDef->prefix), "NS1");
    EXPECT_EQ(operation->nsDef->next, nullptr);

    const xmlNode* parameter = operation->children;
    ASSERT_NE(parameter, nullptr);
    EXPECT_EQ(parameter->next, nullptr);
    EXPECT_EQ(base::xml::LocalName(parameter), "_MnClassID");
    EXPECT_EQ(parameter->ns, nullptr);
    const xmlAttr* type =
        base::xml::FindAttribute(parameter, "type", "http://www.w3.org/2001/XMLSchema-instance");
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(base::xml::AttributeValue(type), "xsd:int");
    EXPECT_EQ(base::xml::ChildrenXml(parameter), "1");
}

struct EscapeCase {
    const char* name;
    std::string instrumentId;
    std::string written;
};

void PrintTo(const EscapeCase& c, std::ostream* os) {
    *os << c.name;
}

class InstrumentIdEscapeTest : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(InstrumentIdEscapeTest, WritesEscapedTextThatReadsBackUnchanged) {
    const std::string request =
        EncodeMnGetQuotesByInstrumentRequest(kNamespace, 1, GetParam().instrumentId);
    EXPECT_NE(request.find("<InstrumentId xsi:type=\"xsd:string\">" + GetParam().written +
                           "</InstrumentId>"),
              std::string::npos)
        << request;

    const base::XmlDocument document = base::XmlDocument::Parse(request);
    const xmlNode* operation = document.Root()->children->children;
    const xmlNode* instrument =
        base::xml::NextElementSibling(base::xml::FirstElementChild(operation));
    ASSERT_NE(instrument, nullptr);
    EXPECT_EQ(base::xml::TextContent(instrument), GetParam().instrumentId);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, InstrumentIdEscapeTest,
    ::testing::Values(EscapeCase{"Plain", "GBPUSD", "GBPUSD"}, EscapeCase{"Empty", "", ""},
                      EscapeCase{"Markup", "A&B<C>D", "A&amp;B&lt;C&gt;D"},
                      EscapeCase{"Quotes", "\"x'y\"", "\"x'y\""},
                      EscapeCase{"LineEnds", "a\r\nb\tc", "a&#13;\nb\tc"},
                      EscapeCase{"EndOfCdata", "]]>", "]]&gt;"},
                      EscapeCase{"NonAscii", "Z\xC3\xBCrich \xE2\x82\xAC \xF0\x9D\x84\x9E",
                                 "Z\xC3\xBCrich \xE2\x82\xAC \xF0\x9D\x84\x9E"}),
    [](const auto& instance) { return instance.param.name; });

struct InvalidTextCase {
    const char* name;
    std::string text;
};

void PrintTo(const InvalidTextCase& c, std::ostream* os) {
    *os << c.name;
}

class InvalidInstrumentIdTest : public ::testing::TestWithParam<InvalidTextCase> {};

TEST_P(InvalidInstrumentIdTest, IsRefusedBeforeAnythingIsSent) {
    // A ServiceError like every other failure of a call, so that callers
    // catching that base see it too.
    EXPECT_THROW(EncodeMnGetQuotesByInstrumentRequest(kNamespace, 1, GetParam().text),
                 InvalidRequestError);
}

INSTANTIATE_TEST_SUITE_P(Texts, InvalidInstrumentIdTest,
                         ::testing::Values(InvalidTextCase{"ControlCharacter",
                                                           std::string("EUR\x01USD")},
                                           InvalidTextCase{"Nul", std::string("EUR\0USD", 7)},
                                           InvalidTextCase{"StrayContinuationByte", "EUR\x80"},
                                           InvalidTextCase{"InvalidLeadByte", "\xFF"},
                                           InvalidTextCase{"OverlongSlash", "\xC0\xAF"},
                                           InvalidTextCase{"Surrogate", "\xED\xA0\x80"},
                                           InvalidTextCase{"TruncatedSequence", "ab\xE2\x82"},
                                           InvalidTextCase{"NonCharacterFFFE", "\xEF\xBF\xBE"},
                                           InvalidTextCase{"BeyondUnicode", "\xF4\x90\x80\x80"}),
                         [](const auto& instance) { return instance.param.name; });

TEST(SoapRequestTest, NamespaceIsEscapedAsAnAttributeValue) {
    EXPECT_NE(EncodeMnGetQuotesRequest("urn:a&b", 1).find("xmlns:NS1=\"urn:a&amp;b\""),
              std::string::npos);
    // libxml2 keeps "&amp;" in a namespace name as "&#38;", so the round trip
    // is checked on the other escapes.
    const std::string odd = "urn:b\"c<d>\te";
    const std::string request = EncodeMnGetQuotesRequest(odd, 1);
    EXPECT_NE(request.find("xmlns:NS1=\"urn:b&quot;c&lt;d&gt;&#9;e\""), std::string::npos)
        << request;
    const base::XmlDocument document = base::XmlDocument::Parse(request);
    EXPECT_EQ(base::xml::NamespaceUri(document.Root()->children->children), odd);
}

} // namespace
} // namespace quotes
