#include "quotes/PriceServiceProxy.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <stdexcept>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

#include "BuildSettings.h"
#include "gateway/SoapResponseWriter.h"
#include "quotes/CreatePriceService.h"
#include "quotes/ServiceErrors.h"
#include "quotes/SoapRequest.h"
#include "tests/support/LoopbackQuoteServer.h"
#include "tests/support/RawHttpServer.h"
#include "tests/support/TemporaryFile.h"

namespace {

using gateway::ServerFaults;
using quotes::PriceServiceProxy;
using testsupport::LoopbackQuoteServer;

constexpr std::size_t kInstruments = 28;

class ProxyTest : public testing::Test {
protected:
    ProxyTest() { m_proxy.SetEndpoint(m_server.url()); }

    // Declared before the proxy so that it is built first and destroyed last; the proxy's
    // connection never outlives the server it leads to.
    LoopbackQuoteServer m_server;
    PriceServiceProxy m_proxy;
};

TEST_F(ProxyTest, GetQuotesSendsTheEncodedCallAndDecodesTheFeed) {
    const quotes::ArrayOfMnQuote quotes = m_proxy.MnGetQuotes(1);
    ASSERT_EQ(quotes.size(), kInstruments);
    // Slots are nullable, so each test asserts a slot before reading through it; a null here then
    // ends the test instead of crashing the run.
    ASSERT_TRUE(quotes.front());
    EXPECT_EQ(quotes.front()->MnInstrumentid, "EURUSD");
    EXPECT_LT(quotes.front()->MnBid, quotes.front()->MnAsk);
    ASSERT_TRUE(quotes.back());
    EXPECT_EQ(quotes.back()->MnInstrumentid, "EURSEK");

    const auto requests = m_server.requests();
    ASSERT_EQ(requests.size(), 1U);
    // Building the expected body with the encoder ties this check to the namespace and the
    // argument 1 rather than to a literal XML text.
    EXPECT_EQ(requests[0].body, quotes::EncodeMnGetQuotesRequest(product::kServiceNamespace, 1));
    // The quotation marks belong to the header value. The method name follows the namespace
    // directly, so any separator between them has to be the namespace's own last character.
    EXPECT_EQ(requests[0].soapAction,
              "\"" + std::string(product::kServiceNamespace) + "MnGetQuotes\"");
    EXPECT_EQ(requests[0].contentType, "text/xml");
}

struct EncodingCase {
    const char* name;
    bool multiReference;
    bool nilItems;
};

// GoogleTest finds this by argument-dependent lookup and shows the case name in failures instead
// of the raw bytes of the struct.
void PrintTo(const EncodingCase& c, std::ostream* os) {
    *os << c.name;
}

class ProxyEncoding : public ProxyTest, public testing::WithParamInterface<EncodingCase> {};

TEST_P(ProxyEncoding, DecodesEveryItemInItsSlot) {
    ServerFaults faults;
    faults.encoding.multiReference = GetParam().multiReference;
    faults.encoding.nilItems = GetParam().nilItems;
    m_server.SetFaults(faults);
    const quotes::ArrayOfMnQuote quotes = m_proxy.MnGetQuotes(1);
    ASSERT_EQ(quotes.size(), kInstruments);
    for (std::size_t i = 0; i < quotes.size(); ++i) {
        // The server sends every third item as nil when asked to.
        const bool nil = GetParam().nilItems && i % 3 == 2;
        // A nil item must keep its place, not shorten the array: of 28 slots, 2, 5 and so on up to
        // 26 are null, nine in all, and the size stays 28.
        EXPECT_EQ(quotes[i] == nullptr, nil) << "slot " << i;
    }
    // Slot 1 is never nil, since 1 % 3 is 1, so it can be read in all four cases.
    EXPECT_EQ(quotes[1]->MnInstrumentid, "GBPUSD");
}

INSTANTIATE_TEST_SUITE_P(Encodings, ProxyEncoding,
                         testing::Values(EncodingCase{"Plain", false, false},
                                         EncodingCase{"MultiReference", true, false},
                                         EncodingCase{"PlainNil", false, true},
                                         EncodingCase{"MultiReferenceNil", true, true}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(ProxyTest, EmptyArrayIsAnEmptySnapshot) {
    ServerFaults faults;
    faults.emptyArray = true;
    m_server.SetFaults(faults);
    EXPECT_TRUE(m_proxy.MnGetQuotes(1).empty());
}

// An unknown instrument is an ordinary answer, a null slot, and not an exception. The last
// recorded action belongs to that second call, which shows the server was asked.
TEST_F(ProxyTest, GetQuotesByInstrumentFindsOneRecordOrNone) {
    const quotes::QuoteSlot found = m_proxy.MnGetQuotesByInstrument(1, "USDJPY");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->MnInstrumentid, "USDJPY");
    EXPECT_GT(found->MnBid, 100.0);
    EXPECT_FALSE(m_proxy.MnGetQuotesByInstrument(1, "EURXYZ"));
    EXPECT_EQ(m_server.requests().back().soapAction,
              "\"" + std::string(product::kServiceNamespace) + "MnGetQuotesByInstrument\"");
}

// Callers catch ServiceError for every failure of a call; an argument that
// cannot be encoded is one of them, and nothing goes out for it.
TEST_F(ProxyTest, InstrumentIdThatCannotBeSentIsAServiceError) {
    // XML 1.0 forbids the control character 1, and the byte 0xFF never occurs in valid UTF-8, so
    // each id breaks a different encoding rule.
    for (const std::string& id : {std::string("EUR\x01USD"), std::string("\xFF")}) {
        EXPECT_THROW(m_proxy.MnGetQuotesByInstrument(1, id), quotes::ServiceError);
    }
    EXPECT_TRUE(m_server.requests().empty());
}

TEST_F(ProxyTest, EmptySeparatorSourceFallsBackToThePoint) {
    m_proxy.SetDecimalSeparatorSource(nullptr);
    const quotes::ArrayOfMnQuote quotes = m_proxy.MnGetQuotes(1);
    ASSERT_FALSE(quotes.empty());
    // The accepted band runs from 1.03 to 1.13, so a text cut off at the point, giving 1, would
    // fail.
    EXPECT_NEAR(quotes.front()->MnBid, 1.08, 0.05);
}

TEST_F(ProxyTest, DecimalSeparatorIsAskedAtEachCall) {
    int asked = 0;
    // The lambda holds a reference to a local while the proxy lives on in the fixture, so no call
    // may follow the end of this test body.
    m_proxy.SetDecimalSeparatorSource([&asked] {
        ++asked;
        return ',';
    });
    const quotes::ArrayOfMnQuote quotes = m_proxy.MnGetQuotes(1);
    ASSERT_FALSE(quotes.empty());
    // The server writes "1.0851"; under "," the first "." becomes the separator.
    EXPECT_NEAR(quotes.front()->MnBid, 1.085, 0.01);
    m_proxy.MnGetQuotes(1);
    // Two calls ask twice, although each decodes many prices: the separator is fetched once per
    // call and neither cached across calls nor asked per number.
    EXPECT_EQ(asked, 2);
}

TEST_F(ProxyTest, FaultRaisesAndKeepsTheConnection) {
    ServerFaults faults;
    faults.soapFault = "Quote feed halted";
    m_server.SetFaults(faults);
    try {
        m_proxy.MnGetQuotes(1);
        FAIL() << "no fault";
    } catch (const quotes::SoapFault& fault) {
        EXPECT_STREQ(fault.what(), "Quote feed halted");
        EXPECT_EQ(fault.serviceCause(), "Quote feed halted");
    }
    EXPECT_TRUE(m_proxy.connected());
    m_server.SetFaults({});
    EXPECT_EQ(m_proxy.MnGetQuotes(1).size(), kInstruments);
    EXPECT_EQ(m_server.connectionCount(), 1U);
}

TEST_F(ProxyTest, DecodingErrorKeepsTheConnection) {
    ServerFaults faults;
    faults.bodyOverride = "<html>not a SOAP answer</html>";
    m_server.SetFaults(faults);
    EXPECT_THROW(m_proxy.MnGetQuotes(1), quotes::MalformedResponseError);
    EXPECT_TRUE(m_proxy.connected());
    m_server.SetFaults({});
    EXPECT_EQ(m_proxy.MnGetQuotes(1).size(), kInstruments);
    EXPECT_EQ(m_server.connectionCount(), 1U);
}

// Unlike a fault or an undecodable body, an error status drops the connection. The next call
// reconnects without help from the caller, which makes the count 2.
TEST_F(ProxyTest, StatusErrorClosesTheConnection) {
    ServerFaults faults;
    faults.statusCode = 404;
    m_server.SetFaults(faults);
    EXPECT_THROW(m_proxy.MnGetQuotes(1), quotes::TransportError);
    EXPECT_FALSE(m_proxy.connected());
    m_server.SetFaults({});
    EXPECT_EQ(m_proxy.MnGetQuotes(1).size(), kInstruments);
    EXPECT_EQ(m_server.connectionCount(), 2U);
}

// Quotes in an envelope of another SOAP version are not an answer of this
// service, though every element but the envelope's namespace is right.
TEST_F(ProxyTest, AnswerInAnotherEnvelopeNamespaceIsMalformed) {
    std::string body =
        gateway::SoapResponseWriter(product::kServiceNamespace)
            .GetQuotesResponse({quotes::mnQuote{"EURUSD", 1.25, 1.2503, 0, 0, 0}}, {});
    const std::string soap11 = "http://schemas.xmlsoap.org/soap/envelope/";
    const std::size_t at = body.find(soap11);
    ASSERT_NE(at, std::string::npos);
    body.replace(at, soap11.size(), "http://www.w3.org/2003/05/soap-envelope");
    ServerFaults faults;
    faults.bodyOverride = body;
    m_server.SetFaults(faults);
    EXPECT_THROW(m_proxy.MnGetQuotes(1), quotes::MalformedResponseError);
}

// A page of another status whose XML reads as quotes is not decoded.
TEST(ProxyStatus, AnAnswerOfStatus300IsAStatusErrorThoughItHoldsQuotes) {
    const std::string body =
        gateway::SoapResponseWriter(product::kServiceNamespace)
            .GetQuotesResponse({quotes::mnQuote{"EURUSD", 1.25, 1.2503, 0, 0, 0}}, {});
    testsupport::RawHttpServer server(
        "HTTP/1.1 300 Multiple Choices\r\nContent-Type: text/xml; charset=utf-8\r\n"
        "Content-Length: " +
        std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
    PriceServiceProxy proxy;
    const std::string url = server.url("/wsMetaInfo/mnPrices.asmx");
    proxy.SetEndpoint(url);
    try {
        const quotes::ArrayOfMnQuote quotes = proxy.MnGetQuotes(1);
        FAIL() << "decoded " << quotes.size() << " quotes";
    } catch (const quotes::TransportError& error) {
        EXPECT_EQ(std::string(error.what()), "Multiple Choices (300) - '" + url + "'");
        EXPECT_EQ(error.statusCode(), 300);
    }
}

// ---- WSDL mode ---------------------------------------------------------------

class WsdlModeTest : public testing::Test {
protected:
    WsdlModeTest()
        : m_path(m_file.path()) {}

    void WriteDescription(const std::string& text) { std::ofstream(m_path) << text; }
    std::string Description(const std::string& ns) const {
        return gateway::SoapResponseWriter(ns).ServiceDescription(m_server.url());
    }

    LoopbackQuoteServer m_server;
    testsupport::TemporaryFile m_file{"mnPrices"};
    std::filesystem::path m_path;
};

TEST_F(WsdlModeTest, TakesEndpointActionAndNamespaceFromTheDescription) {
    // Differs from the built-in namespace, so a match below can only come from the description.
    const std::string ns = "urn:described-quotes:";
    WriteDescription(Description(ns));
    const auto service = quotes::CreatePriceService(true, m_path.string());
    EXPECT_TRUE(m_server.requests().empty());

    EXPECT_EQ(service->MnGetQuotes(1).size(), kInstruments);
    const auto requests = m_server.requests();
    ASSERT_EQ(requests.size(), 1U);
    EXPECT_EQ(requests[0].soapAction, "\"" + ns + "MnGetQuotes\"");
    EXPECT_EQ(requests[0].body, quotes::EncodeMnGetQuotesRequest(ns, 1));
}

TEST_F(WsdlModeTest, MissingEndpointFailsTheCall) {
    std::string text = Description(product::kServiceNamespace);
    const auto address = text.find("<soap:address");
    ASSERT_NE(address, std::string::npos);
    // The length reaches from the tag's start through its closing "/>": if that begins 40
    // characters in, 42 are erased.
    text.erase(address, text.find("/>", address) + 2 - address);
    WriteDescription(text);
    // Creation still succeeds without an address; the error appears at the first call.
    const auto service = quotes::CreatePriceService(true, m_path.string());
    try {
        service->MnGetQuotes(1);
        FAIL() << "no error";
    } catch (const quotes::ServiceError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "Unable to retrieve the URL endpoint for Service/Port 'mnPrices'/'mnPricesSoap' "
                  "from WSDL '" +
                      m_path.string() + "'");
    }
    EXPECT_TRUE(m_server.requests().empty());
}

// A description may carry any text in its soapAction; a line break must not
// turn into a header line of its own.
TEST_F(WsdlModeTest, ActionThatCannotBeAHeaderIsNotSent) {
    for (const std::string injected : {"&#13;&#10;X-Injected: 1", "&quot;, &quot;x"}) {
        SCOPED_TRACE(injected);
        std::string text = Description(product::kServiceNamespace);
        // The closing quote in the search text keeps it from matching MnGetQuotesByInstrument.
        // Inserting one position before its end puts the new text inside the attribute value.
        const std::string action = std::string(product::kServiceNamespace) + "MnGetQuotes\"";
        const auto at = text.find(action);
        ASSERT_NE(at, std::string::npos);
        text.insert(at + action.size() - 1, injected);
        WriteDescription(text);
        const auto service = quotes::CreatePriceService(true, m_path.string());
        EXPECT_THROW(service->MnGetQuotes(1), quotes::TransportError);
    }
    EXPECT_TRUE(m_server.requests().empty());
}

} // namespace
