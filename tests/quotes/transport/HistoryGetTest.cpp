// The history's address and its GET over the quote client's transport.

#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "BuildSettings.h"
#include "quotes/HistoryAddress.h"
#include "quotes/HttpTransport.h"
#include "quotes/ServiceErrors.h"
#include "quotes/SoapRequest.h"
#include "tests/support/ClosedPort.h"
#include "tests/support/RawHttpServer.h"

namespace {

using quotes::HistoryUrl;
using quotes::HttpTransport;
using quotes::TransportError;
using testsupport::CannedResponse;
using testsupport::RawHttpServer;

// ---- The address -------------------------------------------------------------

struct AddressCase {
    const char* endpoint;
    const char* pair;
    int days;
    const char* url;
};

void PrintTo(const AddressCase& c, std::ostream* os) {
    *os << c.endpoint << " " << c.pair << " " << c.days;
}

class HistoryAddress : public testing::TestWithParam<AddressCase> {};

TEST_P(HistoryAddress, ReplacesPathQueryAndFragmentOnly) {
    EXPECT_EQ(HistoryUrl(GetParam().endpoint, GetParam().pair, GetParam().days), GetParam().url);
}

INSTANTIATE_TEST_SUITE_P(
    Endpoints, HistoryAddress,
    testing::Values(AddressCase{"http://127.0.0.1:8080/wsMetaInfo/mnPrices.asmx", "EURUSD", 90,
                                "http://127.0.0.1:8080/history?pair=EURUSD&days=90"},
                    AddressCase{"https://127.0.0.1/wsMetaInfo/mnPrices.asmx?v=2#top", "XAUJPY", 365,
                                "https://127.0.0.1/history?pair=XAUJPY&days=365"},
                    AddressCase{"http://trader:pw@127.0.0.1:81/a/b/c", "GBPCHF", 1,
                                "http://trader:pw@127.0.0.1:81/history?pair=GBPCHF&days=1"},
                    AddressCase{"http://[::1]:9000/", "USDTRY", 366,
                                "http://[::1]:9000/history?pair=USDTRY&days=366"}));

struct RefusedAddressCase {
    const char* endpoint;
    const char* pair;
    int days;
};

void PrintTo(const RefusedAddressCase& c, std::ostream* os) {
    *os << c.endpoint << " '" << c.pair << "' " << c.days;
}

class RefusedHistoryAddress : public testing::TestWithParam<RefusedAddressCase> {};

TEST_P(RefusedHistoryAddress, IsAnInvalidRequest) {
    EXPECT_THROW(HistoryUrl(GetParam().endpoint, GetParam().pair, GetParam().days),
                 quotes::InvalidRequestError);
}

constexpr const char* kEndpoint = "http://127.0.0.1:8080/wsMetaInfo/mnPrices.asmx";

INSTANTIATE_TEST_SUITE_P(Arguments, RefusedHistoryAddress,
                         testing::Values(RefusedAddressCase{kEndpoint, "eurusd", 90},
                                         RefusedAddressCase{kEndpoint, "EURUS", 90},
                                         RefusedAddressCase{kEndpoint, "EURUSDX", 90},
                                         RefusedAddressCase{kEndpoint, "EUR&US", 90},
                                         RefusedAddressCase{kEndpoint, "EUR US", 90},
                                         RefusedAddressCase{kEndpoint, "", 90},
                                         RefusedAddressCase{kEndpoint, "EURUSD", 0},
                                         RefusedAddressCase{kEndpoint, "EURUSD", -1},
                                         RefusedAddressCase{kEndpoint, "EURUSD", 367},
                                         RefusedAddressCase{"not a url", "EURUSD", 90}));

// ---- The GET -------------------------------------------------------------------

constexpr const char* kHistory = "2025-03-14,1.0856\n";

TEST(HistoryGet, SendsAGetWithoutBodyOrSoapActionAndReturnsThePlainTextBody) {
    RawHttpServer server(CannedResponse("text/plain; charset=utf-8", kHistory));
    HttpTransport transport;
    transport.SetEndpoint(server.url("/history?pair=EURUSD&days=90"));
    const quotes::HttpAnswer answer = transport.Get();
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(answer.contentType, "text/plain; charset=utf-8");
    EXPECT_EQ(answer.body, kHistory);
    ASSERT_EQ(server.requests().size(), 1U);
    const std::string raw = server.requests().front();
    EXPECT_EQ(raw.rfind("GET /history?pair=EURUSD&days=90 HTTP/1.1\r\n", 0), 0U) << raw;
    EXPECT_NE(raw.find(std::string("\r\nUser-Agent: ") + product::kHttpAgent + "\r\n"),
              std::string::npos);
    EXPECT_EQ(raw.find("SOAPAction"), std::string::npos) << raw;
    EXPECT_EQ(raw.find("Content-Length"), std::string::npos) << raw;
    EXPECT_TRUE(raw.ends_with("\r\n\r\n")) << raw;
}

// The same transport posts again after a GET: the method is chosen for
// every exchange, not once per connection.
TEST(HistoryGet, APostAfterAGetIsAPostAgain) {
    RawHttpServer server(
        {CannedResponse("text/csv", kHistory), CannedResponse("text/xml", "<a/>")});
    HttpTransport transport;
    transport.SetEndpoint(server.url("/"));
    EXPECT_EQ(transport.Get().body, kHistory);
    const std::string request = quotes::EncodeMnGetQuotesRequest(product::kServiceNamespace, 1);
    EXPECT_EQ(transport.Execute(request, "action"), "<a/>");
    ASSERT_EQ(server.requests().size(), 2U);
    EXPECT_EQ(server.requests()[1].rfind("POST / HTTP/1.1\r\n", 0), 0U) << server.requests()[1];
    EXPECT_TRUE(server.requests()[1].ends_with(request));
}

std::string StatusResponse(int status, const std::string& reason, const std::string& body) {
    return "HTTP/1.1 " + std::to_string(status) + " " + reason +
           "\r\nContent-Type: text/plain\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nConnection: close\r\n\r\n" + body;
}

struct StatusCase {
    int status;
    const char* reason;
};

void PrintTo(const StatusCase& c, std::ostream* os) {
    *os << c.status;
}

class HistoryGetStatus : public testing::TestWithParam<StatusCase> {};

// Any status comes back with its body (a 500 is no SOAP fault here), and
// the connection stays open for the next GET.
TEST_P(HistoryGetStatus, ComesBackWithItsBody) {
    RawHttpServer server(StatusResponse(GetParam().status, GetParam().reason, "unknown pair\n"));
    HttpTransport transport;
    transport.SetEndpoint(server.url("/history?pair=EURUSD&days=90"));
    const quotes::HttpAnswer answer = transport.Get();
    EXPECT_EQ(answer.status, GetParam().status);
    EXPECT_EQ(answer.contentType, "text/plain");
    EXPECT_EQ(answer.body, "unknown pair\n");
}

INSTANTIATE_TEST_SUITE_P(Statuses, HistoryGetStatus,
                         testing::Values(StatusCase{302, "Found"}, StatusCase{400, "Bad Request"},
                                         StatusCase{404, "Not Found"},
                                         StatusCase{405, "Method Not Allowed"},
                                         StatusCase{500, "Internal Server Error"},
                                         StatusCase{503, "Service Unavailable"}));

TEST(HistoryGet, NoAnswerIsATransportErrorWithoutSoapAction) {
    const testsupport::ClosedPort closed;
    HttpTransport transport;
    const std::string url =
        "http://127.0.0.1:" + std::to_string(closed.port()) + "/history?pair=EURUSD&days=90";
    transport.SetEndpoint(url);
    try {
        transport.Get();
        FAIL() << "no error";
    } catch (const TransportError& error) {
        EXPECT_TRUE(std::string(error.what()).ends_with(" - URL:" + url)) << error.what();
    }
}

TEST(HistoryGet, AnAnswerOverTheBoundIsRefused) {
    RawHttpServer server(CannedResponse("text/csv", std::string(5000, '1')));
    HttpTransport transport;
    const std::string url = server.url("/history?pair=EURUSD&days=90");
    transport.SetEndpoint(url);
    quotes::TransportSettings settings;
    settings.maxResponseSize = 4096;
    transport.SetSettings(settings);
    try {
        transport.Get();
        FAIL() << "no error";
    } catch (const TransportError& error) {
        EXPECT_EQ(std::string(error.what()), "Response larger than 4096 bytes - URL:" + url);
    }
}

} // namespace
