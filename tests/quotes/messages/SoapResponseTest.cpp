/*
 * Checks how SOAP answer bytes become quotes, errors or faults in the two decode functions,
 * MnGetQuotes for an array and MnGetQuotesByInstrument for one record. Most suites are tables: a
 * case names its input, the decimal separator and the expected outcome, and one parameterized body
 * decodes the input and compares. Input comes from a fixture file, from XML written inline or from
 * a bid text wrapped in an envelope. Slots are compared through shared helpers that treat an empty
 * expectation as a null slot. The plain tests cover what a table of values can't show, namely
 * records shared by pointer and the exact cut of very long texts.
 */
#include "quotes/SoapResponse.h"

#include <cmath>
#include <limits>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "numbers/NumberErrors.h"
#include "quotes/ServiceErrors.h"
#include "tests/quotes/messages/FixtureFiles.h"

namespace quotes {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Expected content of one slot, filled by position in the order id, bid, ask, high, low, close.
// Fields left out are still checked, since their defaults are expectations too: Quote{"USDSEK"}
// demands that all five prices read 0, and Quote{"", 0, 0, 0, 0, 3} demands an empty id and a
// close of 3. Reordering the members would silently change the meaning of every table below.
struct Quote {
    std::string id;
    double bid = 0.0;
    double ask = 0.0;
    double high = 0.0;
    double low = 0.0;
    double close = 0.0;
};
using Slots = std::vector<std::optional<Quote>>;

// Fixed start of the message raised when no result element can be picked. The expectations add a
// double quote, the response element's XML and a closing double quote to it.
constexpr const char* kResultExpected = "SOAP Response Packet: result element expected, received ";
// Leaves the envelope open and binds the prefix s, so text appended to it has to use s:Body and
// end with </s:Envelope>.
constexpr const char* kEnvelopeOpen =
    "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\">";

// Puts the text into the XML without escaping it. This lets a case pass markup on purpose:
// "&#49;.&#53;" reaches the decoder as character references and has to come out as 1.5.
std::string ResponseWithBid(const std::string& text) {
    return std::string(kEnvelopeOpen) + "<s:Body><r><return><i><MnBid>" + text +
           "</MnBid></i></return></r></s:Body></s:Envelope>";
}

// A response from a fixture file, written inline, or made around one bid text.
struct Source {
    const char* fixture = nullptr;
    const char* body = nullptr;
    const char* bid = nullptr;

    // Looks at the fixture first, then the bid, and falls back to the body. Files are read here,
    // when a test asks for the bytes, and not when the case tables are built. Inline text is a C
    // string, so it ends at its first NUL byte.
    std::string Bytes() const {
        if (fixture != nullptr) {
            return test::ReadFixture(fixture);
        }
        return bid != nullptr ? ResponseWithBid(bid) : body;
    }
};

Source File(const char* name) {
    return Source{name, nullptr, nullptr};
}
Source Inline(const char* body) {
    return Source{nullptr, body, nullptr};
}
Source Bid(const char* text) {
    return Source{nullptr, nullptr, text};
}

// NaN compares unequal to everything, itself included, so an expected NaN needs its own branch.
// Other values, infinities among them, go through EXPECT_DOUBLE_EQ, which allows a few units in
// the last place and so tolerates rounding in the decimal conversion.
void ExpectPrice(const char* field, double actual, double expected) {
    if (std::isnan(expected)) {
        EXPECT_TRUE(std::isnan(actual)) << field << " is " << actual;
    } else {
        EXPECT_DOUBLE_EQ(actual, expected) << field;
    }
}

// An empty expectation means that the slot must be null; otherwise the id and all five prices are
// compared. The index serves only to name the slot in failure output.
void ExpectQuote(const QuoteSlot& slot, const std::optional<Quote>& expected, std::size_t index) {
    SCOPED_TRACE("slot " + std::to_string(index));
    if (!expected) {
        // The streamed part is evaluated only when the check fails, that is when the slot is not
        // null, so the dereference does not happen on a null slot.
        EXPECT_EQ(slot, nullptr) << "slot holds " << slot->MnInstrumentid;
        return;
    }
    // Guards the dereferences below. ASSERT_NE returns from this helper alone, so the calling test
    // goes on to its next slot.
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot->MnInstrumentid, expected->id);
    ExpectPrice("MnBid", slot->MnBid, expected->bid);
    ExpectPrice("MnAsk", slot->MnAsk, expected->ask);
    ExpectPrice("MnHigh", slot->MnHigh, expected->high);
    ExpectPrice("MnLow", slot->MnLow, expected->low);
    ExpectPrice("MnClose", slot->MnClose, expected->close);
}

// ---- MnGetQuotes: every kind of answer -----------------------------------

struct ArrayCase {
    const char* name;
    Source source;
    char separator;
    Slots expected;
};

// GoogleTest finds this overload by argument-dependent lookup when it prints a parameter. Without
// it a failure would show the raw bytes of the struct.
void PrintTo(const ArrayCase& c, std::ostream* os) {
    *os << c.name;
}

class ArrayAnswerTest : public ::testing::TestWithParam<ArrayCase> {};

TEST_P(ArrayAnswerTest, DecodesEverySlotInOrder) {
    const ArrayCase& c = GetParam();
    const ArrayOfMnQuote slots = DecodeMnGetQuotesResponse(c.source.Bytes(), c.separator);
    // Has to be fatal: the loop indexes both containers with the same i, so a difference in length
    // would read past the end of the shorter one.
    ASSERT_EQ(slots.size(), c.expected.size());
    for (std::size_t i = 0; i < slots.size(); ++i) {
        ExpectQuote(slots[i], c.expected[i], i);
    }
}

// Expected by two cases, one decoding with '.' and one with ',', to show that prices written with
// a dot read the same under either separator. The next two tables are used in the same way.
const Slots kPlainArray = {Quote{"EURUSD", 1.0842, 1.0845, 1.0901, 1.0799, 1.0833},
                           Quote{"USDJPY", 151.37, 151.4, 152, 150.5, 151},
                           Quote{"XAUUSD", 2315.5, 2316.25, 2330, 2301.75, 2310}};
// By position, SPECIAL has a NaN bid, an ask of plus infinity, a high of minus infinity and a low
// of plus infinity, so each special value is checked next to ordinary numbers.
const Slots kSpecialPrices = {Quote{"SPECIAL", kNaN, kInf, -kInf, kInf, 0.0015},
                              Quote{"LOWER", kNaN, -kInf, 2, -5, 12}};
const Slots kDotPrices = {Quote{"EURSEK", 11.4321, 0.0015, 12, 0.5, 5}};

// The last argument turns the case name into the test name, so names must be unique and made of
// letters, digits or underscores. Some rules held here: a nil item keeps its place as a null slot,
// so NilItemsKeepTheirPositions expects 12 slots with 8 of them null. A reference that finds no id
// leaves the element itself in use, so the array with href "#nowhere" still yields its bid of 3. A
// comment counts as envelope content and gives no slots, whereas a blank envelope fails further
// below. The windows-1252 bytes 80 and 9F must arrive as UTF-8.
INSTANTIATE_TEST_SUITE_P(
    Fixtures, ArrayAnswerTest,
    ::testing::Values(
        ArrayCase{"PlainTypedArray", File("plain_typed_array.xml"), '.', kPlainArray},
        ArrayCase{"PlainTypedArrayUnderComma", File("plain_typed_array.xml"), ',', kPlainArray},
        ArrayCase{"DotNetDocument",
                  File("dotnet_document.xml"),
                  '.',
                  {Quote{"GBPUSD", 1.2634, 1.2637, 1.27, 1.26, 1.265},
                   Quote{"USDCHF", 0.9012, 0.9016, 0.905, 0.899, 0.902}}},
        ArrayCase{"MultiRefRecordsAfterResponseElement",
                  File("multiref_siblings.xml"),
                  '.',
                  {Quote{"AUDUSD", 0.6512, 0.6515, 0.66, 0.65, 0.652},
                   Quote{"USDCAD", 1.3601, 1.3605, 1.37, 1.355, 1.36}}},
        ArrayCase{"MultiRefSharedRecords",
                  File("multiref_shared.xml"),
                  '.',
                  {Quote{"EURCHF", 0.9765, 0.977}, Quote{"EURGBP", 0.8581, 0.8585},
                   Quote{"EURCHF", 0.9765, 0.977}, Quote{"NZDUSD", 0.601, 0.6013}}},
        ArrayCase{"NilItemsKeepTheirPositions",
                  File("nil_items.xml"),
                  '.',
                  {Quote{"EURUSD", 1.1, 1.2}, std::nullopt, std::nullopt, std::nullopt,
                   std::nullopt, std::nullopt, Quote{"USDSEK"}, Quote{"OLDNIL"}, std::nullopt,
                   std::nullopt, std::nullopt, Quote{"USDNOK"}}},
        ArrayCase{"MissingAndUnknownFields",
                  File("missing_and_unknown_fields.xml"),
                  '.',
                  {Quote{"USDHKD", 7.8123}, Quote{}, Quote{"", 0, 0, 0, 0, 3}}},
        ArrayCase{"FieldsInAnyOrderAndNamespace",
                  File("fields_any_order.xml"),
                  '.',
                  {Quote{"EURJPY", 1.25, 1.5, 2.2, 3.3, 4.4}}},
        ArrayCase{"NaNAndInfinities", File("special_prices.xml"), '.', kSpecialPrices},
        ArrayCase{"NaNAndInfinitiesUnderComma", File("special_prices.xml"), ',', kSpecialPrices},
        ArrayCase{"CommaPriceUnderComma", File("comma_price.xml"), ',', {Quote{"EURNOK", 1.2345}}},
        ArrayCase{"DotPrices", File("dot_prices.xml"), '.', kDotPrices},
        ArrayCase{"DotPricesUnderComma", File("dot_prices.xml"), ',', kDotPrices},
        ArrayCase{"ZeroItems", File("zero_items.xml"), '.', {}},
        ArrayCase{"BodyWithoutElementChild", File("body_without_element.xml"), '.', {}},
        ArrayCase{"ReturnChosenAmongOtherChildren",
                  File("result_foo_and_return.xml"),
                  '.',
                  {Quote{"RIGHT"}}},
        ArrayCase{"ReferencesResolvedNearestLevelFirst",
                  File("references.xml"),
                  '.',
                  {Quote{"RESPONSE-LEVEL"}, Quote{"SELF"}, Quote{"FROM-BODY"},
                   Quote{"CHFJPY", 0.25, 2}, Quote{"NOHASH"}}},
        ArrayCase{"DeclaredEncodingAndMixedContent",
                  File("latin1.xml"),
                  '.',
                  {Quote{"EUR\xC2\xA3", 1}, Quote{"a&amp;b<x:tag xmlns:x=\"urn:x\">c</x:tag>"}}},
        ArrayCase{"SingleByteEncodingThroughIconv",
                  Inline("<?xml version=\"1.0\" encoding=\"windows-1252\"?>"
                         "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\">"
                         "<s:Body><r><a><i><MnInstrumentid>\x80\x9F</MnInstrumentid></i></a>"
                         "</r></s:Body></s:Envelope>"),
                  '.',
                  {Quote{"\xE2\x82\xAC\xC5\xB8"}}},
        ArrayCase{"EnvelopeWithoutBody",
                  Inline("<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\">"
                         "<s:Header/></s:Envelope>"),
                  '.',
                  {}},
        ArrayCase{"CommentIsContentOfTheEnvelope",
                  Inline("<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\">"
                         "<!-- x --></s:Envelope>"),
                  '.',
                  {}},
        ArrayCase{"OtherEnvelopeChildrenIgnored",
                  Inline("<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\">"
                         "<s:Other/><s:Body><r><a><i><MnInstrumentid>X</MnInstrumentid></i></a>"
                         "</r></s:Body><s:Trailer/></s:Envelope>"),
                  '.',
                  {Quote{"X"}}},
        ArrayCase{"UnresolvedArrayReferenceKeepsTheElement",
                  Inline("<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\">"
                         "<s:Body><r><a href=\"#nowhere\"><i><MnBid>3</MnBid></i></a></r>"
                         "</s:Body></s:Envelope>"),
                  '.',
                  {Quote{"", 3}}}),
    [](const auto& instance) { return instance.param.name; });

// Holds one of two outcomes: a decoded record with a null error, or an empty expected with the
// exact message. The test branches on expected, so error is read only in the second case.
struct RepeatedFieldCase {
    const char* name;
    const char* fields; // of the one record
    std::optional<Quote> expected;
    const char* error; // when expected is empty
};

void PrintTo(const RepeatedFieldCase& c, std::ostream* os) {
    *os << c.name;
}

class RepeatedFieldTest : public ::testing::TestWithParam<RepeatedFieldCase> {};

// The first element of a field's name is the field; later ones are never
// read, so that not even a bad price among them fails the call.
TEST_P(RepeatedFieldTest, TheFirstOneIsTheField) {
    const RepeatedFieldCase& c = GetParam();
    // The fields are placed in a single item, so every repetition competes within one record.
    const std::string body = std::string(kEnvelopeOpen) + "<s:Body><r><return><i>" + c.fields +
                             "</i></return></r></s:Body></s:Envelope>";
    if (!c.expected) {
        try {
            DecodeMnGetQuotesResponse(body, '.');
            // Reached only if the decoder did not throw. FAIL returns from the test and throws
            // nothing by default, so the handler below does not catch it.
            FAIL() << "decoded";
        } catch (const MalformedResponseError& error) {
            EXPECT_STREQ(error.what(), c.error);
        }
        return;
    }
    const ArrayOfMnQuote slots = DecodeMnGetQuotesResponse(body, '.');
    ASSERT_EQ(slots.size(), 1U);
    ExpectQuote(slots[0], c.expected, 0);
}

// The first two cases are mirror images: 1.5 followed by oops decodes to 1.5, while oops followed
// by 1.5 fails with the text oops. In EveryFieldThreeTimes the first round gives id A and prices 2
// to 6, although the elements stand in reverse order and the third round holds the unreadable
// price x.
INSTANTIATE_TEST_SUITE_P(
    Records, RepeatedFieldTest,
    ::testing::Values(
        RepeatedFieldCase{"BadPriceAfterTheFirst", "<MnBid>1.5</MnBid><MnBid>oops</MnBid>",
                          Quote{"", 1.5}, nullptr},
        RepeatedFieldCase{"BadPriceFirst", "<MnBid>oops</MnBid><MnBid>1.5</MnBid>", std::nullopt,
                          "'oops' is not a valid floating point value"},
        RepeatedFieldCase{"InstrumentTwiceAroundAPrice",
                          "<MnInstrumentid>EURUSD</MnInstrumentid><MnAsk>2</MnAsk>"
                          "<MnInstrumentid>USDJPY</MnInstrumentid><MnAsk>3</MnAsk>",
                          Quote{"EURUSD", 0, 2}, nullptr},
        RepeatedFieldCase{"EveryFieldThreeTimes",
                          "<MnClose>6</MnClose><MnLow>5</MnLow><MnHigh>4</MnHigh><MnAsk>3</MnAsk>"
                          "<MnBid>2</MnBid><MnInstrumentid>A</MnInstrumentid>"
                          "<MnClose>60</MnClose><MnLow>50</MnLow><MnHigh>40</MnHigh>"
                          "<MnAsk>30</MnAsk><MnBid>20</MnBid><MnInstrumentid>B</MnInstrumentid>"
                          "<MnClose>x</MnClose><MnBid>x</MnBid><MnInstrumentid>C</MnInstrumentid>",
                          Quote{"A", 2, 3, 4, 5, 6}, nullptr}),
    [](const auto& instance) { return std::string(instance.param.name); });

// Compares addresses, because equal values alone could not tell one shared record from two copies.
// The table case for this fixture checks the values: slots 0 and 2 are both EURCHF.
TEST(MultiReferenceTest, ItemsReferringToOneIdShareOneRecord) {
    const ArrayOfMnQuote slots =
        DecodeMnGetQuotesResponse(test::ReadFixture("multiref_shared.xml"), '.');
    ASSERT_EQ(slots.size(), 4U);
    EXPECT_EQ(slots[0].get(), slots[2].get());
    EXPECT_NE(slots[0].get(), slots[1].get());
    EXPECT_NE(slots[1].get(), slots[3].get());
}

// An item whose own id was met before, inline or through a reference, shares
// the first item's record; a nil item between them takes no part.
TEST(MultiReferenceTest, ItemsWithAnIdMetBeforeShareTheFirstRecord) {
    // Each candidate for the id k carries a different bid, so the result shows which one was used.
    // Slot 0 holds 1; slots 2 and 3 must be that same record, not one with the 2 of the repeated
    // item or the 4 of the element x beside the response. The item with id j is new and gets its
    // own record with 3.
    const std::string body =
        std::string(kEnvelopeOpen) +
        "<s:Body><r><a><i id=\"k\"><MnBid>1</MnBid></i>"
        "<i xsi:nil=\"true\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"/>"
        "<i id=\"k\"><MnBid>2</MnBid></i><i href=\"#k\"/><i id=\"j\"><MnBid>3</MnBid></i>"
        "</a></r><x id=\"k\"><MnBid>4</MnBid></x></s:Body></s:Envelope>";
    const ArrayOfMnQuote slots = DecodeMnGetQuotesResponse(body, '.');
    ASSERT_EQ(slots.size(), 5U);
    ExpectQuote(slots[0], Quote{"", 1}, 0);
    EXPECT_EQ(slots[1], nullptr);
    EXPECT_EQ(slots[2].get(), slots[0].get());
    EXPECT_EQ(slots[3].get(), slots[0].get());
    ExpectQuote(slots[4], Quote{"", 3}, 4);
}

TEST(MultiReferenceTest, RecordsAreNotSharedBetweenResponses) {
    const std::string body = test::ReadFixture("multiref_shared.xml");
    // Both results stay alive until the comparison. If the first were released earlier, the second
    // could be given the same address and the check would fail by chance.
    const ArrayOfMnQuote first = DecodeMnGetQuotesResponse(body, '.');
    const ArrayOfMnQuote second = DecodeMnGetQuotesResponse(body, '.');
    EXPECT_NE(first[0].get(), second[0].get());
}

// Every reference to one field element reads the value decoded the first time.
TEST(MultiReferenceTest, FieldsReferringToOneElementShareItsValue) {
    // The element p serves as the bid of the first item and the ask of the second, so the shared
    // value does not depend on which field refers to it. Its text 1.25 is written with a dot and
    // still reads as 1.25 under the comma separator.
    const std::string body = std::string(kEnvelopeOpen) +
                             "<s:Body><r><a><i><MnInstrumentid href=\"#n\"/><MnBid href=\"#p\"/>"
                             "</i><i><MnInstrumentid href=\"#n\"/><MnAsk href=\"#p\"/></i></a>"
                             "</r><x id=\"n\">EURUSD</x><y id=\"p\">1.25</y></s:Body></s:Envelope>";
    const ArrayOfMnQuote slots = DecodeMnGetQuotesResponse(body, ',');
    ASSERT_EQ(slots.size(), 2U);
    ExpectQuote(slots[0], Quote{"EURUSD", 1.25}, 0);
    ExpectQuote(slots[1], Quote{"EURUSD", 0, 1.25}, 1);
}

TEST(MultiReferenceTest, ABadPriceReferredToTwiceFailsWithItsText) {
    // The first item is valid and two later ones refer to the same bad price. The call has to
    // throw as a whole, with no partial list returned, and the message quotes the text of the
    // referenced element.
    const std::string body = std::string(kEnvelopeOpen) +
                             "<s:Body><r><a><i><MnAsk>1</MnAsk></i><i><MnBid href=\"#p\"/></i>"
                             "<i><MnBid href=\"#p\"/></i></a></r><y id=\"p\">x1</y></s:Body>"
                             "</s:Envelope>";
    try {
        DecodeMnGetQuotesResponse(body, '.');
        FAIL() << "decoded";
    } catch (const MalformedResponseError& error) {
        EXPECT_STREQ(error.what(), "'x1' is not a valid floating point value");
    }
}

// The response element's text in the message is cut past 64 KiB, at a
// character's start, and marked.
TEST(FailingAnswerTest, EchoesAHugeResponseElementCut) {
    const std::string filler(100 * 1024, 'x');
    // The second child <b/> matters. A lone child of the response element is accepted as the
    // result under any name, as the array cases with <a> show, but with two children and none
    // called return there is no result to pick.
    const std::string body = std::string(kEnvelopeOpen) + "<s:Body><r><a>\xC3\xA9" + filler +
                             "</a><b/></r></s:Body></s:Envelope>";
    try {
        DecodeMnGetQuotesResponse(body, '.');
        FAIL() << "decoded";
    } catch (const MalformedResponseError& error) {
        const std::string message = error.what();
        const std::string start = std::string(kResultExpected) + "\"<r><a>\xC3\xA9xxx";
        EXPECT_EQ(message.substr(0, start.size()), start);
        // The opening quote is 1 byte, the kept text 64 * 1024 = 65536 bytes, and the three dots
        // with the closing quote make 4. The cut falls among the one-byte x characters, so no byte
        // is given up to reach a character's start and the length is exact.
        EXPECT_EQ(message.size(), std::string(kResultExpected).size() + 1 + 64 * 1024 + 4);
        EXPECT_EQ(message.substr(message.size() - 4), "...\"");
    }
}

// ---- Prices as text ------------------------------------------------------

struct PriceCase {
    const char* name;
    const char* text;
    char separator;
    double expected;
};

void PrintTo(const PriceCase& c, std::ostream* os) {
    *os << c.name;
}

class PriceTextTest : public ::testing::TestWithParam<PriceCase> {};

// Wraps the text as the only bid of the only item, so a wrong slot count stops the test before
// slot 0 is read.
TEST_P(PriceTextTest, ReadsTheBid) {
    const ArrayOfMnQuote slots =
        DecodeMnGetQuotesResponse(ResponseWithBid(GetParam().text), GetParam().separator);
    ASSERT_EQ(slots.size(), 1U);
    ASSERT_NE(slots[0], nullptr);
    ExpectPrice("MnBid", slots[0]->MnBid, GetParam().expected);
}

// A dot in the text stands for the separator: under the comma, 1.5E-3 still gives 0.0015, and
// 1,2345 is accepted as well. NaN and INF are recognised in any case, with an optional minus sign
// for infinity. Spaces around the number are dropped; the failure table below shows that a tab is
// not, and that +INF is refused.
INSTANTIATE_TEST_SUITE_P(Texts, PriceTextTest,
                         ::testing::Values(PriceCase{"ExponentUnderDot", "1.5E-3", '.', 0.0015},
                                           PriceCase{"ExponentUnderComma", "1.5E-3", ',', 0.0015},
                                           PriceCase{"CommaUnderComma", "1,2345", ',', 1.2345},
                                           PriceCase{"NaNAnyCase", "nAn", '.', kNaN},
                                           PriceCase{"InfAnyCase", "iNf", ',', kInf},
                                           PriceCase{"MinusInf", "-INF", '.', -kInf},
                                           PriceCase{"SpacesAround", "  7 ", '.', 7},
                                           PriceCase{"Negative", "-0.5", ',', -0.5},
                                           PriceCase{"LowerExponent", "1e3", '.', 1000},
                                           PriceCase{"EntityEncoded", "&#49;.&#53;", '.', 1.5}),
                         [](const auto& instance) { return instance.param.name; });

// ---- Failures ------------------------------------------------------------

struct FailureCase {
    const char* name;
    Source source;
    char separator;
    std::string message;
};

void PrintTo(const FailureCase& c, std::ostream* os) {
    *os << c.name;
}

class FailingAnswerTest : public ::testing::TestWithParam<FailureCase> {};

// Every failure, a price that is not a number included, is a ServiceError
// (here its malformed-response kind) with the system's text.
TEST_P(FailingAnswerTest, FailsWithTheSystemsText) {
    const FailureCase& c = GetParam();
    const std::string body = c.source.Bytes();
    try {
        const ArrayOfMnQuote slots = DecodeMnGetQuotesResponse(body, c.separator);
        FAIL() << "decoded " << slots.size() << " slots";
    } catch (const MalformedResponseError& error) {
        // The message is a std::string, so this compares characters and not pointers.
        EXPECT_EQ(error.what(), c.message);
    } catch (const numbers::ConversionError& error) {
        FAIL() << "a conversion error escaped: " << error.what();
    }
}

// Three messages differ only slightly and must stay apart: "Invalid SOAP Response" for an empty or
// blank body, "Invalid SOAP request" for an envelope with nothing but white space, and "Invalid
// SOAP response" for a second header or body. The last check comes before fault handling, since
// TwoHeadersAfterAFault expects it and not the fault. A Body from another namespace also counts as
// a second one. A fault is recognised only as the first element of the body. Under the comma,
// 1.2.3 is reported as 1,2.3: the message shows the text after its first dot was replaced.
INSTANTIATE_TEST_SUITE_P(
    Answers, FailingAnswerTest,
    ::testing::Values(
        FailureCase{"EmptyBody", Inline(""), '.', "Invalid SOAP Response"},
        FailureCase{"BlankBody", Inline(" \r\n\t"), '.', "Invalid SOAP Response"},
        FailureCase{"NotWellFormed", Inline("<a><b></a>"), '.', "mismatched tag"},
        FailureCase{"TextOnly", Inline("OK"), '.', "syntax error"},
        FailureCase{"UnknownEncoding",
                    Inline("<?xml version=\"1.0\" encoding=\"x-no-such-encoding\"?><a/>"), '.',
                    "unknown encoding"},
        FailureCase{"Soap12Envelope",
                    Inline("<e:Envelope xmlns:e=\"http://www.w3.org/2003/05/soap-envelope\">"
                           "<e:Body/></e:Envelope>"),
                    '.',
                    "DocumentElement http://schemas.xmlsoap.org/soap/envelope/:Envelope "
                    "expected, http://www.w3.org/2003/05/soap-envelope:Envelope found"},
        FailureCase{"OtherDocument", Inline("<html><body>Gateway</body></html>"), '.',
                    "DocumentElement http://schemas.xmlsoap.org/soap/envelope/:Envelope "
                    "expected, :html found"},
        FailureCase{"EnvelopeNameInOtherCase",
                    Inline("<s:envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"/>"),
                    '.',
                    "DocumentElement http://schemas.xmlsoap.org/soap/envelope/:Envelope "
                    "expected, http://schemas.xmlsoap.org/soap/envelope/:envelope found"},
        FailureCase{"EmptyEnvelope",
                    Inline("<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"/>"),
                    '.', "Invalid SOAP request"},
        FailureCase{"BlankEnvelope",
                    Inline("<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\">\n  "
                           "\n</s:Envelope>"),
                    '.', "Invalid SOAP request"},
        FailureCase{"TwoBodies",
                    Inline("<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\">"
                           "<s:Body/><x:Body xmlns:x=\"urn:x\"/></s:Envelope>"),
                    '.', "Invalid SOAP response"},
        FailureCase{"TwoHeadersAfterAFault",
                    Inline("<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\">"
                           "<s:Header/><s:Body><s:Fault><faultstring>f</faultstring></s:Fault>"
                           "</s:Body><s:Header/></s:Envelope>"),
                    '.', "Invalid SOAP response"},
        FailureCase{"FooAndBar", File("result_foo_and_bar.xml"), '.',
                    std::string(kResultExpected) +
                        "\"<NS1:MnGetQuotesResponse "
                        "xmlns:NS1=\"http://quotes.zorvel.example/mnPrices/\"><Foo/><Bar>1</Bar>"
                        "</NS1:MnGetQuotesResponse>\""},
        FailureCase{"ResponseElementWithoutChildren",
                    Inline("<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\">"
                           "<s:Body><m:R xmlns:m=\"urn:m\">text</m:R></s:Body></s:Envelope>"),
                    '.', std::string(kResultExpected) + "\"<m:R xmlns:m=\"urn:m\">text</m:R>\""},
        FailureCase{"FaultInOtherCaseIsAResponseElement",
                    Inline("<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\">"
                           "<s:Body><fault><faultcode>c</faultcode><faultstring>s</faultstring>"
                           "</fault></s:Body></s:Envelope>"),
                    '.',
                    std::string(kResultExpected) +
                        "\"<fault><faultcode>c</faultcode><faultstring>s</faultstring></fault>\""},
        FailureCase{"FaultNotFirstIsAResponseElement",
                    Inline("<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\">"
                           "<s:Body><r/><s:Fault><faultstring>late</faultstring></s:Fault>"
                           "</s:Body></s:Envelope>"),
                    '.', std::string(kResultExpected) + "\"<r/>\""},
        FailureCase{"CommaPriceUnderDot", File("comma_price.xml"), '.',
                    "'1,2345' is not a valid floating point value"},
        FailureCase{"EmptyPriceAfterAGoodItem", File("empty_price.xml"), '.',
                    "'' is not a valid floating point value"},
        FailureCase{"NilPrice", File("nil_price.xml"), ',',
                    "'' is not a valid floating point value"},
        FailureCase{"FirstBadPriceInDeclarationOrder", File("bad_prices_in_order.xml"), '.',
                    "'ask?' is not a valid floating point value"},
        FailureCase{"PriceWithElementsIsItsXmlText", File("element_price.xml"), ',',
                    "'<v>1,5</v>' is not a valid floating point value"},
        FailureCase{"OnlyTheFirstDotIsReplaced", Bid("1.2.3"), ',',
                    "'1,2.3' is not a valid floating point value"},
        FailureCase{"PlusInfIsNotInfinity", Bid("+INF"), '.',
                    "'+INF' is not a valid floating point value"},
        FailureCase{"TabIsNotASpace", Bid("\t1"), '.',
                    "'\t1' is not a valid floating point value"}),
    [](const auto& instance) { return instance.param.name; });

// ---- Faults --------------------------------------------------------------

struct FaultCase {
    const char* name;
    const char* fixture;
    std::string text;
    std::string code;
    std::string actor;
    std::string detail;
};

void PrintTo(const FaultCase& c, std::ostream* os) {
    *os << c.name;
}

class FaultAnswerTest : public ::testing::TestWithParam<FaultCase> {};

TEST_P(FaultAnswerTest, RaisesTheFaultFromEitherOperation) {
    const FaultCase& c = GetParam();
    const std::string body = test::ReadFixture(c.fixture);
    // Shared by both operations, so the same body has to give an identical fault whichever decoder
    // reads it.
    const auto check = [&](const SoapFault& fault) {
        EXPECT_EQ(fault.what(), c.text);
        EXPECT_EQ(fault.faultCode(), c.code);
        EXPECT_EQ(fault.faultActor(), c.actor);
        EXPECT_EQ(fault.detail(), c.detail);
    };
    try {
        DecodeMnGetQuotesResponse(body, '.');
        // Not fatal, unlike the FAIL of the other tests, so the second operation is still checked
        // when the first one raises nothing.
        ADD_FAILURE() << "MnGetQuotes: no fault";
    } catch (const SoapFault& fault) {
        check(fault);
    }
    try {
        DecodeMnGetQuotesByInstrumentResponse(body, '.');
        ADD_FAILURE() << "MnGetQuotesByInstrument: no fault";
    } catch (const SoapFault& fault) {
        check(fault);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, FaultAnswerTest,
    ::testing::Values(
        FaultCase{"Full", "fault.xml", "Server was unable to read request. ---> Class 7 is unknown",
                  "soap:Client", "http://quotes.zorvel.example/actor",
                  "<detail><e:reason xmlns:e=\"urn:errors\">unknown class</e:reason></detail>"},
        FaultCase{"OnlyACodeInOtherCase", "fault_minimal.xml", "", "Server", "", ""}),
    [](const auto& instance) { return instance.param.name; });

// Answer text in a message stops at 64 KiB, at a character's start, marked;
// the wording around it stays.
TEST(FaultAnswerTest, CutsLongTextsOfTheFault) {
    // Two bytes for the first character and then 102400 of f, so the limit of 65536 bytes falls
    // among one-byte characters and the expected text can be built with a plain substr.
    const std::string longText = "\xC3\xA9" + std::string(100 * 1024, 'f');
    // The attribute holds 20480 double quotes, well under the limit as sent. Each is written back
    // as &quot;, 6 bytes, which makes 122880 bytes, so detail is cut only if the limit applies to
    // the serialized text.
    const std::string body = std::string(kEnvelopeOpen) + "<s:Body><s:Fault><faultcode>" +
                             longText + "</faultcode><faultstring>" + longText +
                             "</faultstring><faultactor>a</faultactor><detail><d v='" +
                             std::string(20 * 1024, '"') + "'/></detail></s:Fault></s:Body>" +
                             "</s:Envelope>";
    try {
        DecodeMnGetQuotesResponse(body, '.');
        FAIL() << "decoded";
    } catch (const SoapFault& fault) {
        const std::string cut = longText.substr(0, 64 * 1024) + "...";
        EXPECT_EQ(fault.what(), cut);
        EXPECT_EQ(fault.faultCode(), cut);
        EXPECT_EQ(fault.faultActor(), "a");
        // Each part has a limit of its own, so the long code and text do not shorten detail. The
        // cut may fall inside an entity: after the 14 bytes up to the opening quote, 65522 bytes
        // remain, which is 10920 whole entities and 2 bytes of the next.
        EXPECT_EQ(fault.detail().size(), 64 * 1024 + 3);
        EXPECT_EQ(fault.detail().substr(0, 26), "<detail><d v=\"&quot;&quot;");
        EXPECT_EQ(fault.detail().substr(fault.detail().size() - 3), "...");
    }
}

// A price far over the limit. The price is a std::string because it is built when the table is,
// and messageStart includes the opening quote of the message.
struct LongPriceCase {
    const char* name;
    std::string price;
    char separator;
    std::string messageStart;
};

void PrintTo(const LongPriceCase& c, std::ostream* os) {
    *os << c.name;
}

class LongPriceTest : public ::testing::TestWithParam<LongPriceCase> {};

TEST_P(LongPriceTest, FailsWithItsTextCut) {
    const LongPriceCase& c = GetParam();
    const std::string body = std::string(kEnvelopeOpen) + "<s:Body><r><return><i><MnBid>" +
                             c.price + "</MnBid></i></return></r></s:Body></s:Envelope>";
    // Begins with the quote that closes the price text, so the size check below counts only the
    // opening quote separately.
    const std::string wording = "' is not a valid floating point value";
    try {
        DecodeMnGetQuotesResponse(body, c.separator);
        FAIL() << "decoded";
    } catch (const MalformedResponseError& error) {
        const std::string message = error.what();
        EXPECT_EQ(message.substr(0, c.messageStart.size()), c.messageStart);
        // One opening quote, 65536 bytes of price, three dots and the whole wording. Only the
        // price is shortened, so the end of the message still tells what went wrong.
        EXPECT_EQ(message.size(), 1 + 64 * 1024 + 3 + wording.size());
        EXPECT_EQ(message.substr(message.size() - wording.size() - 3), "..." + wording);
    }
}

// Three ways to a long text. In the first, the dot is already replaced by the comma when the text
// is cut, hence '1,xxx. The second is written like a number, but its exponent of 99999 is far
// beyond a double, and it must fail instead of becoming infinity. In the third the price has a
// child element, so its XML is quoted: 102400 double quotes grow to 614400 bytes before the cut.
INSTANTIATE_TEST_SUITE_P(
    Prices, LongPriceTest,
    ::testing::Values(LongPriceCase{"LettersWithTheSeparatorReplaced",
                                    "1." + std::string(100 * 1024, 'x'), ',', "'1,xxx"},
                      LongPriceCase{"DigitsTooManyForANumber",
                                    "1." + std::string(100 * 1024, '9') + "e99999", '.', "'1.999"},
                      LongPriceCase{"ChildrenSerializedSixfold",
                                    "<p q='" + std::string(100 * 1024, '"') + "'/>", '.',
                                    "'<p q=\"&quot;&quot;"}),
    [](const auto& instance) { return std::string(instance.param.name); });

// ---- MnGetQuotesByInstrument ---------------------------------------------

struct RecordCase {
    const char* name;
    const char* fixture;
    std::optional<Quote> expected;
};

void PrintTo(const RecordCase& c, std::ostream* os) {
    *os << c.name;
}

class RecordAnswerTest : public ::testing::TestWithParam<RecordCase> {};

// The operation returns one slot and no list, so the index 0 is there only for the trace text.
TEST_P(RecordAnswerTest, DecodesOneRecordOrNone) {
    const QuoteSlot slot =
        DecodeMnGetQuotesByInstrumentResponse(test::ReadFixture(GetParam().fixture), '.');
    ExpectQuote(slot, GetParam().expected, 0);
}

// Five of the seven cases expect a null slot and no exception, so callers have to test the slot
// before using it. A record marked nil stays null even when it contains fields. The body without a
// response element, which gives the array operation an empty list, gives null here.
INSTANTIATE_TEST_SUITE_P(
    Fixtures, RecordAnswerTest,
    ::testing::Values(
        RecordCase{"Record", "by_instrument.xml", Quote{"EURUSD", 1.0842, 1.0845}},
        RecordCase{"ReferencedRecord", "by_instrument_multiref.xml", Quote{"GBPJPY", 191.2, 191.3}},
        RecordCase{"NilRecord", "by_instrument_nil.xml", std::nullopt},
        RecordCase{"NilRecordWithFields", "by_instrument_nil_with_fields.xml", std::nullopt},
        RecordCase{"NullRecordWithFields", "by_instrument_null_with_fields.xml", std::nullopt},
        RecordCase{"NoReturnElement", "by_instrument_no_return.xml", std::nullopt},
        RecordCase{"NoResponseElement", "body_without_element.xml", std::nullopt}),
    [](const auto& instance) { return instance.param.name; });

// Only the error type is checked, for a wrong document element and for an unreadable price. In the
// second body the fields stand directly under return: here that element is the record itself, not
// a list of items.
TEST(RecordAnswerTest, FailsLikeTheArrayOperation) {
    EXPECT_THROW(DecodeMnGetQuotesByInstrumentResponse("<x/>", '.'), MalformedResponseError);
    EXPECT_THROW(DecodeMnGetQuotesByInstrumentResponse(
                     std::string(kEnvelopeOpen) + "<s:Body><r><return><MnAsk>?</MnAsk></return>"
                                                  "</r></s:Body></s:Envelope>",
                     '.'),
                 MalformedResponseError);
}

} // namespace
} // namespace quotes
