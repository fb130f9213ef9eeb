#include "gateway/SoapCallReader.h"

#include <string>

#include <gtest/gtest.h>

#include "quotes/SoapRequest.h"

namespace {

using gateway::BadCallError;
using gateway::ReadSoapCall;

TEST(SoapCallReader, ReadsTheClientsRequests) {
    const auto call = ReadSoapCall(quotes::EncodeMnGetQuotesRequest("urn:q:", -7));
    EXPECT_EQ(call.operation, "MnGetQuotes");
    EXPECT_EQ(call.classId, -7);

    const auto byId =
        ReadSoapCall(quotes::EncodeMnGetQuotesByInstrumentRequest("urn:q:", 1, "EUR<&>USD"));
    EXPECT_EQ(byId.operation, "MnGetQuotesByInstrument");
    EXPECT_EQ(byId.instrumentId, "EUR<&>USD");
}

constexpr const char* kEnvelopeStart =
    "<e:Envelope xmlns:e=\"http://schemas.xmlsoap.org/soap/envelope/\"><e:Body>";
constexpr const char* kEnvelopeEnd = "</e:Body></e:Envelope>";

class BadCall : public testing::TestWithParam<std::string> {};

TEST_P(BadCall, IsRefused) {
    EXPECT_THROW(ReadSoapCall(GetParam()), BadCallError);
}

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

} // namespace
