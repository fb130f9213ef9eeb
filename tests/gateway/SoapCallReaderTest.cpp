/*
 * Checks that ReadSoapCall recovers the operation, class and instrument from requests written by
 * the client's own encoders, and that it throws BadCallError for text that is not such a call. One
 * parameterised suite feeds it small calls with something wrong or absent, the other feeds it very
 * wide, long or deep ones put together by string builders. The last test uses the same builders
 * around a sound call, so that a reader refusing such shapes outright would fail.
 */
#include "gateway/SoapCallReader.h"

#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "base/XmlTree.h"
#include "quotes/SoapRequest.h"

namespace {

using gateway::BadCallError;
using gateway::ReadSoapCall;

TEST(SoapCallReader, ReadsTheClientsRequests) {
    const auto call = ReadSoapCall(quotes::EncodeMnGetQuotesRequest("urn:q:", -7));
    EXPECT_EQ(call.operation, "MnGetQuotes");
    EXPECT_EQ(call.classId, -7);

    // The markup characters in the instrument must be escaped by the encoder and restored by the
    // reader; a raw less-than sign would break the XML.
    const auto byId =
        ReadSoapCall(quotes::EncodeMnGetQuotesByInstrumentRequest("urn:q:", 1, "EUR<&>USD"));
    EXPECT_EQ(byId.operation, "MnGetQuotesByInstrument");
    EXPECT_EQ(byId.instrumentId, "EUR<&>USD");
}

// Binds the prefix e to the SOAP 1.1 namespace. The call elements put between the two halves have
// no prefix and so belong to no namespace.
constexpr const char* kEnvelopeStart =
    "<e:Envelope xmlns:e=\"http://schemas.xmlsoap.org/soap/envelope/\"><e:Body>";
constexpr const char* kEnvelopeEnd = "</e:Body></e:Envelope>";

class BadCall : public testing::TestWithParam<std::string> {};

TEST_P(BadCall, IsRefused) {
    EXPECT_THROW(ReadSoapCall(GetParam()), BadCallError);
}

// The cases inside the sound envelope each break one thing: no call in the body, an unknown
// operation, a class that is not a number (x1), no class, no instrument.
INSTANTIATE_TEST_SUITE_P(
    Requests, BadCall,
    testing::Values("", "not xml", "<Envelope/>", std::string(kEnvelopeStart) + kEnvelopeEnd,
                    std::string(kEnvelopeStart) + "<Other><_MnClassID>1</_MnClassID></Other>" +
                        kEnvelopeEnd,
                    std::string(kEnvelopeStart) + "<MnGetQuotes><_MnClassID>x1</_MnClassID>" +
                        "</MnGetQuotes>" + kEnvelopeEnd,
                    std::string(kEnvelopeStart) + "<MnGetQuotes/>" + kEnvelopeEnd,
                    std::string(kEnvelopeStart) +
                        "<MnGetQuotesByInstrument><_MnClassID>1</_MnClassID>"
                        "</MnGetQuotesByInstrument>" +
                        kEnvelopeEnd,
                    // A whole call, but not in a SOAP 1.1 envelope.
                    "<e:Envelope xmlns:e=\"http://www.w3.org/2003/05/soap-envelope\"><e:Body>"
                    "<MnGetQuotes><_MnClassID>1</_MnClassID></MnGetQuotes></e:Body></e:Envelope>",
                    "<Envelope><Body><MnGetQuotes><_MnClassID>1</_MnClassID></MnGetQuotes>"
                    "</Body></Envelope>",
                    // An external entity is neither loaded nor expanded.
                    std::string("<!DOCTYPE e [<!ENTITY x SYSTEM \"file:///etc/hostname\">]>") +
                        kEnvelopeStart + "<MnGetQuotes><_MnClassID>&x;</_MnClassID>" +
                        "</MnGetQuotes>" + kEnvelopeEnd));

// Shapes built to make a parser work hard: each is read in one linear pass
// and refused as a bad call, and a whole call among them is still read.
std::string Numbered(const std::string& before, const std::string& after, int count) {
    // The running number keeps the pieces distinct, so generated attributes are not duplicates of
    // each other: Numbered("n", ";", 3) gives n0;n1;n2; and a count of 0 gives no text.
    std::string text;
    for (int i = 0; i < count; ++i) {
        text += before + std::to_string(i) + after;
    }
    return text;
}

// Both arguments go in unescaped: attributes must bring its own leading space, and classId may
// hold elements, which Nested relies on.
std::string Call(const std::string& attributes, const std::string& classId) {
    return std::string(kEnvelopeStart) + "<MnGetQuotes" + attributes + "><_MnClassID>" + classId +
           "</_MnClassID></MnGetQuotes>" + kEnvelopeEnd;
}

// The nested elements sit inside the class element, itself the fourth level of the call, so the
// deepest one is at level depth + 4.
std::string Nested(std::size_t depth) {
    std::string open;
    std::string close;
    for (std::size_t i = 0; i < depth; ++i) {
        open += "<d>";
        close += "</d>";
    }
    return Call("", open + "1" + close);
}

class HostileShape : public testing::TestWithParam<std::pair<const char*, std::string>> {};

TEST_P(HostileShape, IsABadCall) {
    EXPECT_THROW(ReadSoapCall(GetParam().second), BadCallError) << GetParam().first;
}

// The attribute case carries the class 1x, so it has a reason for refusal besides its size. The
// long class has 100000 digits, far beyond what a built-in integer can hold.
INSTANTIATE_TEST_SUITE_P(
    Bodies, HostileShape,
    testing::Values(
        std::pair{"many attributes", Call(Numbered(" a", "=\"\"", 100000), "1x")},
        std::pair{"duplicate attributes", Call(" a=\"1\" a=\"2\"", "1")},
        std::pair{"nesting past the reader's depth", Nested(base::XmlTree::kMaxDepth + 8)},
        std::pair{"many namespaces", "<x" + Numbered(" xmlns:n", "=\"urn:n\"", 5000) + "/>"},
        std::pair{"many distinct namespaces",
                  "<r>" + Numbered("<x xmlns=\"urn:", "\"/>", 5000) + "</r>"},
        std::pair{"many distinct names", "<x>" + Numbered("<n", "/>", 5000) + "</x>"},
        std::pair{"a long name", std::string(kEnvelopeStart) + "<" + std::string(100000, 'n') +
                                     "/>" + kEnvelopeEnd},
        std::pair{"a long class", Call("", std::string(100000, '1'))}),
    [](const testing::TestParamInfo<std::pair<const char*, std::string>>& test) {
        std::string name = test.param.first;
        // GoogleTest accepts only letters, digits and underscores in these names, so "a long name"
        // becomes a_long_name. A label with other punctuation needs it replaced here too.
        for (char& c : name) {
            c = c == ' ' || c == '\'' ? '_' : c;
        }
        return name;
    });

TEST(HostileShape, AroundAWholeCallLeavesItReadable) {
    const auto call = ReadSoapCall(Call(Numbered(" a", "=\"\"", 1000), "7"));
    EXPECT_EQ(call.operation, "MnGetQuotes");
    EXPECT_EQ(call.classId, 7);
    // The 1 lies beneath all the nested elements, so the reader has to take the class from text at
    // any depth it accepts.
    EXPECT_EQ(ReadSoapCall(Nested(base::XmlTree::kMaxDepth / 2)).classId, 1);
}

} // namespace
