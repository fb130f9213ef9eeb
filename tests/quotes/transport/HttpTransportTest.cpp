#include "quotes/HttpTransport.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <thread>

#include <gtest/gtest.h>
#include <httplib.h>

#include "BuildSettings.h"
#include "quotes/ServiceErrors.h"
#include "quotes/SoapRequest.h"
#include "tests/support/LoopbackQuoteServer.h"
#include "tests/support/RawHttpServer.h"
#include "tests/support/TunnelProxy.h"

namespace {

using gateway::ServerFaults;
using quotes::HttpTransport;
using quotes::TransportError;
using testsupport::LoopbackQuoteServer;

const std::string kAction = std::string(product::kServiceNamespace) + "MnGetQuotes";

std::string Request() {
    return quotes::EncodeMnGetQuotesRequest(product::kServiceNamespace, 1);
}

// The suffix every transport error carries after libcurl's own message.
std::string ErrorSuffix(const std::string& url, const std::string& action) {
    return " - URL:" + url + " - SOAPAction:" + (action.empty() ? "\"\"" : action);
}

bool EndsWith(const std::string& text, const std::string& suffix) {
    return text.size() >= suffix.size() &&
           text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// ---- Endpoint parsing ------------------------------------------------------

struct EndpointCase {
    const char* url;
    const char* scheme;
    const char* host;
    int port;
    const char* path;
};

void PrintTo(const EndpointCase& c, std::ostream* os) {
    *os << c.url;
}

class EndpointParsing : public testing::TestWithParam<EndpointCase> {};

TEST_P(EndpointParsing, SplitsSchemeHostPortAndPathWithQuery) {
    const EndpointCase& c = GetParam();
    const quotes::Endpoint endpoint = quotes::ParseEndpoint(c.url);
    EXPECT_EQ(endpoint.url, c.url);
    EXPECT_EQ(endpoint.scheme, c.scheme);
    EXPECT_EQ(endpoint.host, c.host);
    EXPECT_EQ(endpoint.port, c.port);
    EXPECT_EQ(endpoint.path, c.path);
}

INSTANTIATE_TEST_SUITE_P(Urls, EndpointParsing,
                         testing::Values(EndpointCase{"http://host:8080/wsMetaInfo/mnPrices.asmx",
                                                      "http", "host", 8080,
                                                      "/wsMetaInfo/mnPrices.asmx"},
                                         EndpointCase{"http://host/a.asmx?x=1&y=2", "http", "host",
                                                      80, "/a.asmx?x=1&y=2"},
                                         EndpointCase{"https://host/a", "https", "host", 443, "/a"},
                                         EndpointCase{"HTTP://host", "http", "host", 80, "/"}));

class InvalidEndpoint : public testing::TestWithParam<const char*> {};

TEST_P(InvalidEndpoint, IsRejectedWithTheSchemeText) {
    const std::string url = GetParam();
    try {
        quotes::ParseEndpoint(url);
        FAIL() << "accepted " << url;
    } catch (const quotes::InvalidUrlError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "Invalid url '" + url + "' - only supports 'http' and 'https' schemes");
    }
}

INSTANTIATE_TEST_SUITE_P(Urls, InvalidEndpoint,
                         testing::Values("ftp://host/mnPrices.asmx", "file:///etc/passwd",
                                         "gopher://host/", "no url at all", ""));

struct UnusableUrlCase {
    const char* url;
    const char* text;
};

void PrintTo(const UnusableUrlCase& c, std::ostream* os) {
    *os << c.url;
}

class UnusableEndpoint : public testing::TestWithParam<UnusableUrlCase> {};

// An http URL that cannot be parsed is not told that its scheme is wrong, and
// no text repeats a password given in the URL.
TEST_P(UnusableEndpoint, IsRejectedWithItsTextAndNoUserPart) {
    try {
        quotes::ParseEndpoint(GetParam().url);
        FAIL() << "accepted";
    } catch (const quotes::InvalidUrlError& error) {
        EXPECT_STREQ(error.what(), GetParam().text);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Urls, UnusableEndpoint,
    testing::Values(
        UnusableUrlCase{"http://exa mple/a.asmx",
                        "Invalid url 'http://exa mple/a.asmx' - the URL cannot be parsed"},
        UnusableUrlCase{"HTTPS://host:99999/",
                        "Invalid url 'HTTPS://host:99999/' - the URL cannot be parsed"},
        UnusableUrlCase{"http://[::1/", "Invalid url 'http://[::1/' - the URL cannot be parsed"},
        UnusableUrlCase{"http://trader:s3cret@exa mple/",
                        "Invalid url 'http://exa mple/' - the URL cannot be parsed"},
        // The "/" in the password ends the authority where it should not.
        UnusableUrlCase{"http://trader:s3/cret@exa mple/",
                        "Invalid url 'http://exa mple/' - the URL cannot be parsed"},
        UnusableUrlCase{"ftp://trader:s3cret@host/quotes",
                        "Invalid url 'ftp://host/quotes' - only supports 'http' and 'https' "
                        "schemes"}));

struct ShownUrlCase {
    const char* url;
    const char* shown;
};

void PrintTo(const ShownUrlCase& c, std::ostream* os) {
    *os << c.url;
}

class ShownUrl : public testing::TestWithParam<ShownUrlCase> {};

TEST_P(ShownUrl, LeavesOutTheUserPartOnly) {
    EXPECT_EQ(quotes::UrlWithoutUserInfo(GetParam().url), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Urls, ShownUrl,
    testing::Values(ShownUrlCase{"http://trader:s3cret@host:8080/a?b=c", "http://host:8080/a?b=c"},
                    ShownUrlCase{"http://trader@host/a", "http://host/a"},
                    ShownUrlCase{"http://a@b:c@host", "http://host"},
                    // An "@" after the host belongs to the path or the query.
                    ShownUrlCase{"http://host/a@b", "http://host/a@b"},
                    ShownUrlCase{"http://host?mail=a@b", "http://host?mail=a@b"},
                    ShownUrlCase{"http://host/a", "http://host/a"},
                    ShownUrlCase{"not a url @ all", "not a url @ all"}));

// ---- The request on the wire -----------------------------------------------

TEST(RequestHead, CarriesSoapActionBeforeContentTypeAndTheAgent) {
    testsupport::RawHttpServer server(testsupport::CannedResponse("text/xml", "<a/>"));
    HttpTransport transport;
    transport.SetEndpoint(server.url("/wsMetaInfo/mnPrices.asmx?v=2"));
    EXPECT_EQ(transport.Execute(Request(), kAction), "<a/>");

    ASSERT_EQ(server.requests().size(), 1U);
    const std::string raw = server.requests().front();
    EXPECT_EQ(raw.rfind("POST /wsMetaInfo/mnPrices.asmx?v=2 HTTP/1.1\r\n", 0), 0U) << raw;
    const auto action = raw.find("\r\nSOAPAction: \"" + kAction + "\"\r\n");
    const auto contentType = raw.find("\r\nContent-Type: text/xml\r\n");
    ASSERT_NE(action, std::string::npos) << raw;
    ASSERT_NE(contentType, std::string::npos) << raw;
    EXPECT_LT(action, contentType);
    EXPECT_NE(raw.find(std::string("\r\nUser-Agent: ") + product::kHttpAgent + "\r\n"),
              std::string::npos);
    EXPECT_EQ(raw.find("Expect:"), std::string::npos);
    EXPECT_EQ(raw.find("Accept:"), std::string::npos);
    EXPECT_TRUE(EndsWith(raw, "\r\n\r\n" + Request()));
}

TEST(RequestHead, SendsAnEmptySoapActionAsTwoQuotes) {
    testsupport::RawHttpServer server(testsupport::CannedResponse("text/xml", "<a/>"));
    HttpTransport transport;
    transport.SetEndpoint(server.url("/"));
    transport.Execute(Request(), "");
    ASSERT_EQ(server.requests().size(), 1U);
    EXPECT_NE(server.requests().front().find("\r\nSOAPAction: \"\"\r\n"), std::string::npos);
}

// ---- Exchanges with the quote server ---------------------------------------

class TransportTest : public testing::Test {
protected:
    TransportTest() { m_transport.SetEndpoint(m_server.url()); }

    std::string Call() { return m_transport.Execute(Request(), kAction); }

    LoopbackQuoteServer m_server;
    HttpTransport m_transport;
};

TEST_F(TransportTest, ConnectsOnlyOnTheFirstCall) {
    EXPECT_FALSE(m_transport.connected());
    EXPECT_EQ(m_server.connectionCount(), 0U);
    Call();
    EXPECT_TRUE(m_transport.connected());
}

TEST_F(TransportTest, TwoCallsShareOneConnection) {
    const std::string first = Call();
    const std::string second = Call();
    EXPECT_NE(first.find("MnGetQuotesResponse"), std::string::npos);
    EXPECT_NE(second.find("MnGetQuotesResponse"), std::string::npos);
    EXPECT_EQ(m_server.connectionCount(), 1U);
    const auto requests = m_server.requests();
    ASSERT_EQ(requests.size(), 2U);
    EXPECT_EQ(requests[0].remotePort, requests[1].remotePort);
    EXPECT_EQ(m_transport.lastContentType(), "text/xml; charset=utf-8");
}

// A program blocked on a slow call hears from it while it waits, with the
// time waited so far; a call made from there is refused and the waiting call
// goes on unharmed, on its connection.
TEST_F(TransportTest, TheWaitHookHearsOfASlowAnswer) {
    ServerFaults faults;
    faults.delay = std::chrono::milliseconds(400);
    m_server.SetFaults(faults);
    std::vector<std::chrono::milliseconds> waits;
    std::string nestedError;
    m_transport.SetWaitHook([&](std::chrono::milliseconds waited) {
        waits.push_back(waited);
        if (nestedError.empty()) {
            try {
                m_transport.Execute(Request(), "urn:nested");
            } catch (const TransportError& error) {
                nestedError = error.what();
            }
        }
    });
    EXPECT_NE(Call().find("MnGetQuotesResponse"), std::string::npos);
    ASSERT_GE(waits.size(), 2U);
    EXPECT_TRUE(std::is_sorted(waits.begin(), waits.end()));
    EXPECT_GE(waits.back(), std::chrono::milliseconds(200));
    EXPECT_EQ(nestedError,
              "Another call is under way - URL:" + m_server.url() + " - SOAPAction:urn:nested");
    EXPECT_EQ(m_server.requests().size(), 1U);
    EXPECT_NO_THROW(Call());
    EXPECT_EQ(m_server.connectionCount(), 1U);
}

TEST_F(TransportTest, LargeBodyArrivesWholeWithoutExpect) {
    // Several pieces of the maximum single post size, and an uneven rest.
    const std::string body(3 * HttpTransport::kMaxSinglePostSize + 123, 'x');
    // Far larger than any call: a server that takes it.
    gateway::ServerLimits limits;
    limits.maxBodySize = body.size();
    m_server.SetLimits(limits);
    // Not a SOAP call: the server answers 500 with a Client fault, which passes
    // the transport untouched.
    const std::string answer = m_transport.Execute(body, kAction);
    EXPECT_NE(answer.find("<faultcode>soap:Client</faultcode>"), std::string::npos);
    const auto requests = m_server.requests();
    ASSERT_EQ(requests.size(), 1U);
    EXPECT_EQ(requests[0].body, body);
    EXPECT_TRUE(requests[0].hasContentLength);
    EXPECT_FALSE(requests[0].hasExpect);
    EXPECT_TRUE(m_transport.connected());
}

TEST_F(TransportTest, Status500WithFaultPassesAndKeepsTheConnection) {
    ServerFaults faults;
    faults.soapFault = "feed halted";
    m_server.SetFaults(faults);
    EXPECT_NE(Call().find("feed halted"), std::string::npos);
    m_server.SetFaults({});
    Call();
    EXPECT_EQ(m_server.connectionCount(), 1U);
}

struct FailureCase {
    const char* name;
    ServerFaults faults;
    // Built from the endpoint URL: the whole text, or its tail for libcurl's texts.
    std::string (*expected)(const std::string& url);
    bool wholeText;
    int statusCode;
    // What the window shows as the service's own word: an error status's line.
    std::string serviceCause;
};

void PrintTo(const FailureCase& c, std::ostream* os) {
    *os << c.name;
}

class TransportFailure : public TransportTest, public testing::WithParamInterface<FailureCase> {};

TEST_P(TransportFailure, RaisesItsTextAndClosesTheConnection) {
    const FailureCase& c = GetParam();
    m_server.SetFaults(c.faults);
    try {
        Call();
        FAIL() << "no error";
    } catch (const TransportError& error) {
        const std::string expected = c.expected(m_server.url());
        if (c.wholeText) {
            EXPECT_EQ(std::string(error.what()), expected);
        } else {
            EXPECT_TRUE(EndsWith(error.what(), expected)) << error.what();
        }
        EXPECT_EQ(error.statusCode(), c.statusCode);
        EXPECT_EQ(error.serviceCause(), c.serviceCause);
    }
    EXPECT_FALSE(m_transport.connected());
    m_server.SetFaults({});
    Call();
    EXPECT_EQ(m_server.connectionCount(), 2U);
}

ServerFaults WithStatus(int code) {
    ServerFaults faults;
    faults.statusCode = code;
    return faults;
}

ServerFaults WithContentType(const char* type) {
    ServerFaults faults;
    faults.contentType = type;
    return faults;
}

ServerFaults Dropping() {
    ServerFaults faults;
    faults.dropConnection = true;
    return faults;
}

std::string ContentTypeText(const char* type) {
    return std::string("Received content of invalid Content-Type setting: ") + type +
           " - SOAP expects \"text/xml\"";
}

INSTANTIATE_TEST_SUITE_P(
    Faults, TransportFailure,
    testing::Values(
        FailureCase{"NotFound", WithStatus(404),
                    [](const std::string& url) { return "Not Found (404) - '" + url + "'"; }, true,
                    404, "HTTP 404 Not Found"},
        FailureCase{
            "Unavailable", WithStatus(503),
            [](const std::string& url) { return "Service Unavailable (503) - '" + url + "'"; },
            true, 503, "HTTP 503 Service Unavailable"},
        FailureCase{"Html", WithContentType("text/html"),
                    [](const std::string&) { return ContentTypeText("text/html"); }, true, 0, ""},
        // A 500 passes the status check for its fault; an error page instead
        // fails the content type, and the status still says why.
        FailureCase{"ErrorPageAt500", WithStatus(500),
                    [](const std::string&) { return ContentTypeText("text/html"); }, true, 0,
                    "HTTP 500 Internal Server Error"},
        FailureCase{"PlainAnyCase", WithContentType("TEXT/Plain"),
                    [](const std::string&) { return ContentTypeText("TEXT/Plain"); }, true, 0, ""},
        FailureCase{"ConnectionLost", Dropping(),
                    [](const std::string& url) { return ErrorSuffix(url, kAction); }, false, 0,
                    ""}),
    [](const testing::TestParamInfo<FailureCase>& test) { return std::string(test.param.name); });

// A redirect is an answer like any other status: it is reported, not
// followed, so the request cannot be steered to another server.
TEST(Redirect, IsAStatusErrorAndNothingReachesTheTarget) {
    testsupport::RawHttpServer target(testsupport::CannedResponse("text/xml", "<a/>"));
    testsupport::RawHttpServer server("HTTP/1.1 302 Found\r\nLocation: " + target.url("/moved") +
                                      "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    HttpTransport transport;
    const std::string url = server.url("/wsMetaInfo/mnPrices.asmx");
    transport.SetEndpoint(url);
    try {
        transport.Execute(Request(), kAction);
        FAIL() << "no error";
    } catch (const TransportError& error) {
        EXPECT_EQ(std::string(error.what()), "Found (302) - '" + url + "'");
        EXPECT_EQ(error.statusCode(), 302);
        EXPECT_EQ(error.serviceCause(), "HTTP 302 Found");
    }
    EXPECT_EQ(server.requests().size(), 1U);
    EXPECT_TRUE(target.requests().empty());
}

struct StatusCase {
    int code;
    const char* phrase;
};

void PrintTo(const StatusCase& c, std::ostream* os) {
    *os << c.code;
}

class StatusWithXml : public testing::TestWithParam<StatusCase> {};

// Every status from 300 on but 500 is an error, even with a body that passes
// for a SOAP answer: a redirect page in XML is not a list of quotes.
TEST_P(StatusWithXml, IsAStatusErrorNotAnAnswer) {
    const StatusCase& c = GetParam();
    const std::string body = "<?xml version=\"1.0\"?><soap:Envelope "
                             "xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\">"
                             "<soap:Body/></soap:Envelope>";
    testsupport::RawHttpServer server("HTTP/1.1 " + std::to_string(c.code) + " " + c.phrase +
                                      "\r\nContent-Type: text/xml; charset=utf-8\r\n"
                                      "Content-Length: " +
                                      std::to_string(body.size()) +
                                      "\r\nConnection: close\r\n\r\n" + body);
    HttpTransport transport;
    const std::string url = server.url("/wsMetaInfo/mnPrices.asmx");
    transport.SetEndpoint(url);
    try {
        const std::string answer = transport.Execute(Request(), kAction);
        FAIL() << "taken as an answer: " << answer;
    } catch (const TransportError& error) {
        EXPECT_EQ(std::string(error.what()),
                  std::string(c.phrase) + " (" + std::to_string(c.code) + ") - '" + url + "'");
        EXPECT_EQ(error.statusCode(), c.code);
    }
    EXPECT_FALSE(transport.connected());
}

INSTANTIATE_TEST_SUITE_P(
    Statuses, StatusWithXml,
    testing::Values(StatusCase{300, "Multiple Choices"}, StatusCase{301, "Moved Permanently"},
                    StatusCase{307, "Temporary Redirect"}, StatusCase{399, "Unassigned"},
                    StatusCase{400, "Bad Request"}, StatusCase{501, "Not Implemented"}),
    [](const testing::TestParamInfo<StatusCase>& test) { return std::to_string(test.param.code); });

// The status line the service's cause is made of, whether or not the server
// sends a reason phrase (HTTP/2 never does).
TEST(StatusLine, IsTheCodeAndTheReasonPhraseIfAny) {
    const std::pair<const char*, const char*> cases[] = {
        {"HTTP/1.1 503 Service Unavailable", "HTTP 503 Service Unavailable"},
        {"HTTP/1.1 503 Back at 5pm, closed", "HTTP 503 Back at 5pm, closed"},
        {"HTTP/1.1 503", "HTTP 503"},
    };
    for (const auto& [statusLine, cause] : cases) {
        testsupport::RawHttpServer server(std::string(statusLine) +
                                          "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        HttpTransport transport;
        transport.SetEndpoint(server.url("/wsMetaInfo/mnPrices.asmx"));
        try {
            transport.Execute(Request(), kAction);
            ADD_FAILURE() << statusLine << ": no error";
        } catch (const TransportError& error) {
            EXPECT_EQ(error.serviceCause(), cause) << statusLine;
            EXPECT_EQ(error.statusCode(), 503) << statusLine;
        }
    }
}

class AcceptedContentType : public TransportTest,
                            public testing::WithParamInterface<const char*> {};

TEST_P(AcceptedContentType, PassesTheCheck) {
    m_server.SetFaults(WithContentType(GetParam()));
    EXPECT_NO_THROW(Call());
    EXPECT_EQ(m_transport.lastContentType(), GetParam());
}

INSTANTIATE_TEST_SUITE_P(Types, AcceptedContentType,
                         testing::Values("text/xml", "text/html; charset=utf-8",
                                         "application/soap+xml", "text/plainer"));

class RefusedConnection : public TransportTest, public testing::WithParamInterface<const char*> {};

TEST_P(RefusedConnection, IsATransportErrorAndTheNextCallConnectsAgain) {
    const std::string action = GetParam();
    m_server.Stop();
    try {
        m_transport.Execute(Request(), action);
        FAIL() << "no error";
    } catch (const TransportError& error) {
        const std::string text = error.what();
        EXPECT_TRUE(EndsWith(text, ErrorSuffix(m_server.url(), action))) << text;
        // libcurl's own message stands before the URL.
        EXPECT_GT(text.size(), ErrorSuffix(m_server.url(), action).size());
        EXPECT_EQ(error.statusCode(), 0);
        EXPECT_EQ(error.serviceCause(), "");
    }
    m_server.Restart();
    EXPECT_NO_THROW(m_transport.Execute(Request(), action));
}

INSTANTIATE_TEST_SUITE_P(Actions, RefusedConnection, testing::Values("urn:quotes#MnGetQuotes", ""));

TEST_F(TransportTest, SilentServerEndsWithATransportError) {
    quotes::TransportSettings settings;
    settings.receiveTimeout = std::chrono::seconds(1);
    m_transport.SetSettings(settings);
    ServerFaults faults;
    faults.delay = std::chrono::seconds(30);
    m_server.SetFaults(faults);
    try {
        Call();
        FAIL() << "no error";
    } catch (const TransportError& error) {
        EXPECT_TRUE(EndsWith(error.what(), ErrorSuffix(m_server.url(), kAction))) << error.what();
    }
    EXPECT_FALSE(m_transport.connected());
    // Ends the server's wait.
    m_server.Stop();
}

// Bytes that arrive often enough never trip the no-data limit; the overall
// deadline ends the call all the same.
TEST(Deadline, EndsACallToAServerThatDrips) {
    const std::string body(100000, 'x');
    testsupport::RawHttpServer server(testsupport::CannedResponse("text/xml", body));
    server.SetBytePause(std::chrono::milliseconds(20));
    HttpTransport transport;
    const std::string url = server.url("/");
    transport.SetEndpoint(url);
    quotes::TransportSettings settings;
    settings.totalTimeout = std::chrono::milliseconds(500);
    transport.SetSettings(settings);
    try {
        transport.Execute(Request(), kAction);
        FAIL() << "no error";
    } catch (const TransportError& error) {
        const std::string text = error.what();
        EXPECT_TRUE(EndsWith(text, ErrorSuffix(url, kAction))) << text;
        EXPECT_NE(text.find("imed out"), std::string::npos) << text;
        EXPECT_EQ(error.statusCode(), 0);
    }
    EXPECT_FALSE(transport.connected());
}

// The deadline is for the request as a whole: what the first sending spent
// is missing for the sending again after the login. The first answer drips
// for about a second; the prompt measures what it really took and makes the
// second answer last a little less than the whole deadline but more than
// what is left of it. A deadline per sending would let the second through.
// A loaded machine only lengthens the second answer (which a deadline per
// sending would then miss too); the first has three times its own length
// to spare.
TEST(Deadline, IsSharedByTheSendingsOfOneRequest) {
    constexpr std::string_view kUnauthorized =
        "HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"q\"\r\n"
        "Content-Length: 0\r\nConnection: close\r\n\r\n";
    const std::string answer =
        testsupport::CannedResponse("text/xml", "<a>" + std::string(100, 'x') + "</a>");
    testsupport::RawHttpServer server({std::string(kUnauthorized), answer});
    server.SetBytePause(std::chrono::milliseconds(1000) / kUnauthorized.size());
    HttpTransport transport;
    transport.SetEndpoint(server.url("/"));
    constexpr auto kDeadline = std::chrono::milliseconds(3000);
    quotes::TransportSettings settings;
    settings.totalTimeout = kDeadline;
    transport.SetSettings(settings);
    int asked = 0;
    const auto started = std::chrono::steady_clock::now();
    transport.SetCredentialPrompt(
        [&](const quotes::AuthChallenge&) -> std::optional<quotes::Credentials> {
            ++asked;
            const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::steady_clock::now() - started);
            const auto second = kDeadline - spent / 2;
            server.SetBytePause(second / answer.size());
            return quotes::Credentials{"trader", "s3cret"};
        });
    try {
        transport.Execute(Request(), kAction);
        FAIL() << "no error";
    } catch (const TransportError& error) {
        EXPECT_NE(std::string(error.what()).find("imed out"), std::string::npos) << error.what();
    }
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(server.requests().size(), 2u);
}

// The same over three sendings, a wrong login between them: each answer
// drips for a little under half the deadline, which a deadline per sending
// would let through every time. Together they last longer than the deadline
// however fast the machine, so the call always ends timed out; a slow machine
// only ends it sooner.
TEST(Deadline, CoversEverySendingAfterEachLogin) {
    constexpr std::string_view kUnauthorized =
        "HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"q\"\r\n"
        "Content-Length: 0\r\nConnection: close\r\n\r\n";
    const std::string answer =
        testsupport::CannedResponse("text/xml", "<a>" + std::string(100, 'x') + "</a>");
    testsupport::RawHttpServer server(
        {std::string(kUnauthorized), std::string(kUnauthorized), answer});
    constexpr auto kDeadline = std::chrono::milliseconds(2000);
    constexpr auto kEachAnswer = kDeadline * 9 / 20;
    server.SetBytePause(kEachAnswer / kUnauthorized.size());
    HttpTransport transport;
    transport.SetEndpoint(server.url("/"));
    quotes::TransportSettings settings;
    settings.totalTimeout = kDeadline;
    transport.SetSettings(settings);
    int asked = 0;
    transport.SetCredentialPrompt(
        [&](const quotes::AuthChallenge&) -> std::optional<quotes::Credentials> {
            if (++asked == 2) {
                server.SetBytePause(kEachAnswer / answer.size());
            }
            return quotes::Credentials{"trader", asked == 1 ? "wrong" : "s3cret"};
        });
    try {
        const std::string body = transport.Execute(Request(), kAction);
        FAIL() << "answered after " << asked << " logins: " << body;
    } catch (const TransportError& error) {
        EXPECT_NE(std::string(error.what()).find("imed out"), std::string::npos) << error.what();
    }
    EXPECT_LE(asked, 2);
}

TEST_F(TransportTest, OversizedAnswerIsRefusedAndClosesTheConnection) {
    quotes::TransportSettings settings;
    settings.maxResponseSize = 1000;
    m_transport.SetSettings(settings);
    try {
        Call();
        FAIL() << "no error";
    } catch (const TransportError& error) {
        EXPECT_EQ(std::string(error.what()), "Response larger than 1000 bytes - URL:" +
                                                 m_server.url() + " - SOAPAction:" + kAction);
    }
    EXPECT_FALSE(m_transport.connected());
}

// ---- Credentials -----------------------------------------------------------

class CredentialTest : public TransportTest {
protected:
    static constexpr const char* kProxyLogin = "relay:pw";

    void RequireServerLogin() {
        ServerFaults faults;
        faults.basicAuth = "trader:s3cret";
        m_server.SetFaults(faults);
    }

    // The quote server stands in as a proxy that asks for "relay:pw": libcurl
    // hands it the whole URL, so the endpoint's host is never looked up.
    // Returns that endpoint.
    std::string UseProxyRequiringLogin() {
        ServerFaults faults;
        faults.proxyAuth = kProxyLogin;
        m_server.SetFaults(faults);
        quotes::TransportSettings settings;
        settings.proxyServer = m_server.origin();
        m_transport.SetSettings(settings);
        const std::string endpoint =
            std::string("http://") + product::kQuoteServerHost + gateway::QuoteServer::kServicePath;
        m_transport.SetEndpoint(endpoint);
        m_transport.SetCredentialPrompt(Answering(quotes::Credentials{"relay", "pw"}));
        return endpoint;
    }

    quotes::CredentialPrompt Answering(std::optional<quotes::Credentials> answer) {
        return [this, answer](const quotes::AuthChallenge& challenge) {
            m_challenges.push_back(challenge);
            return answer;
        };
    }

    std::vector<quotes::AuthChallenge> m_challenges;
};

TEST_F(CredentialTest, PromptsOnUnauthorizedAndSendsTheSameRequestAgain) {
    RequireServerLogin();
    m_transport.SetCredentialPrompt(Answering(quotes::Credentials{"trader", "s3cret"}));
    EXPECT_NE(Call().find("MnGetQuotesResponse"), std::string::npos);

    ASSERT_EQ(m_challenges.size(), 1U);
    EXPECT_EQ(m_challenges[0].realm, "quote server");
    EXPECT_EQ(m_challenges[0].url, m_server.url());
    EXPECT_FALSE(m_challenges[0].proxy);
    const auto requests = m_server.requests();
    ASSERT_EQ(requests.size(), 2U);
    EXPECT_EQ(requests[0].status, 401);
    EXPECT_EQ(requests[1].status, 200);
    EXPECT_EQ(requests[0].body, requests[1].body);
    EXPECT_EQ(requests[1].authorization, "Basic dHJhZGVyOnMzY3JldA==");

    // The credentials stay with this transport: no second prompt.
    Call();
    EXPECT_EQ(m_challenges.size(), 1U);
}

TEST_F(CredentialTest, WrongCredentialsPromptAgain) {
    RequireServerLogin();
    int asked = 0;
    m_transport.SetCredentialPrompt(
        [&asked](const quotes::AuthChallenge&) -> std::optional<quotes::Credentials> {
            ++asked;
            return quotes::Credentials{"trader", asked == 1 ? "wrong" : "s3cret"};
        });
    EXPECT_NO_THROW(Call());
    EXPECT_EQ(asked, 2);
}

TEST_F(CredentialTest, ALoginRefusedThreeTimesEndsWithOperationAborted) {
    RequireServerLogin();
    m_transport.SetCredentialPrompt(Answering(quotes::Credentials{"trader", "wrong"}));
    try {
        Call();
        FAIL() << "no error";
    } catch (const quotes::AbortError& error) {
        EXPECT_STREQ(error.what(), "Operation aborted");
    }
    EXPECT_EQ(m_challenges.size(), 3U);
    // The first request and one after each answer of the prompt.
    EXPECT_EQ(m_server.requests().size(), 4U);
    EXPECT_FALSE(m_transport.connected());

    // The limit is per request: the next call may ask again.
    m_server.SetFaults({});
    EXPECT_NO_THROW(Call());
}

// The login dialog runs the event loop, so a timer can call again while the
// prompt is open: that call is refused and the first goes on unharmed.
TEST_F(CredentialTest, ACallFromInsideThePromptIsRefused) {
    RequireServerLogin();
    std::string nestedError;
    bool endpointKept = false;
    m_transport.SetCredentialPrompt(
        [&](const quotes::AuthChallenge&) -> std::optional<quotes::Credentials> {
            try {
                m_transport.Execute(Request(), "urn:nested");
            } catch (const TransportError& error) {
                nestedError = error.what();
            }
            try {
                m_transport.SetEndpoint("http://127.0.0.1:9/other");
            } catch (const TransportError&) {
                endpointKept = true;
            }
            return quotes::Credentials{"trader", "s3cret"};
        });
    EXPECT_NE(Call().find("MnGetQuotesResponse"), std::string::npos);
    EXPECT_EQ(nestedError,
              "Another call is under way - URL:" + m_server.url() + " - SOAPAction:urn:nested");
    EXPECT_TRUE(endpointKept);
    EXPECT_EQ(m_transport.endpoint().url, m_server.url());
    EXPECT_TRUE(m_transport.connected());
    EXPECT_EQ(m_server.connectionCount(), 1U);
    EXPECT_EQ(m_server.requests().size(), 2U);
    // Once the call is over, calls are taken again.
    EXPECT_NO_THROW(Call());
}

TEST_F(CredentialTest, CancelEndsWithOperationAborted) {
    RequireServerLogin();
    m_transport.SetCredentialPrompt(Answering(std::nullopt));
    try {
        Call();
        FAIL() << "no error";
    } catch (const quotes::AbortError& error) {
        EXPECT_STREQ(error.what(), "Operation aborted");
    }
    EXPECT_EQ(m_challenges.size(), 1U);
    EXPECT_FALSE(m_transport.connected());
}

TEST_F(CredentialTest, WithoutAPromptUnauthorizedIsAStatusError) {
    RequireServerLogin();
    try {
        Call();
        FAIL() << "no error";
    } catch (const TransportError& error) {
        EXPECT_EQ(std::string(error.what()), "Unauthorized (401) - '" + m_server.url() + "'");
        EXPECT_EQ(error.statusCode(), 401);
    }
}

// A password typed for one server is never sent to another: after a login to
// the first, the second server sees no Authorization, and asks for its own.
TEST_F(CredentialTest, ServerLoginIsNotSentToAnotherServer) {
    RequireServerLogin();
    m_transport.SetCredentialPrompt(Answering(quotes::Credentials{"trader", "s3cret"}));
    Call();
    ASSERT_EQ(m_challenges.size(), 1U);
    ASSERT_EQ(m_server.requests().back().authorization, "Basic dHJhZGVyOnMzY3JldA==");

    ServerFaults faults;
    faults.basicAuth = "other:login";
    LoopbackQuoteServer other(faults);
    m_transport.SetEndpoint(other.url());
    m_transport.SetCredentialPrompt(Answering(std::nullopt));
    EXPECT_THROW(Call(), quotes::AbortError);
    const auto requests = other.requests();
    ASSERT_EQ(requests.size(), 1U);
    EXPECT_EQ(requests[0].authorization, "");
    EXPECT_EQ(requests[0].status, 401);
    ASSERT_EQ(m_challenges.size(), 2U);
    EXPECT_EQ(m_challenges[1].url, other.url());

    // Nor is it kept for the way back to the first server.
    m_transport.SetEndpoint(m_server.url());
    EXPECT_THROW(Call(), quotes::AbortError);
    EXPECT_EQ(m_server.requests().back().authorization, "");
    EXPECT_EQ(m_challenges.size(), 3U);
}

TEST_F(CredentialTest, ProxyLoginIsAskedAsProxy) {
    const std::string endpoint = UseProxyRequiringLogin();

    EXPECT_NE(Call().find("MnGetQuotesResponse"), std::string::npos);
    ASSERT_EQ(m_challenges.size(), 1U);
    EXPECT_TRUE(m_challenges[0].proxy);
    EXPECT_EQ(m_challenges[0].realm, "quote proxy");
    EXPECT_EQ(m_server.requests().back().target, endpoint);
}

TEST_F(CredentialTest, ProxyLoginIsNotSentToAnotherProxy) {
    UseProxyRequiringLogin();
    Call();

    ServerFaults faults;
    faults.proxyAuth = kProxyLogin;
    LoopbackQuoteServer otherProxy(faults);
    quotes::TransportSettings settings;
    settings.proxyServer = otherProxy.origin();
    m_transport.SetSettings(settings);
    Call();
    EXPECT_EQ(m_challenges.size(), 2U);
    const auto requests = otherProxy.requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.front().proxyAuthorization, "");
    // Closes the kept-alive connection, which the other proxy would otherwise
    // wait out when it stops.
    m_transport.SetSettings({});
}

// ---- Proxy logins, over plain http and through a tunnel ---------------------

// A proxy that asks for a login answers a plain http request with a 407, and
// the CONNECT that would open a tunnel for https with a 407 too, which libcurl
// reports as a failed transfer: both are asked for alike. Behind the proxy
// stands the plain quote server, so an https call fails after the login, in
// the TLS handshake.
class ProxyLoginTest : public CredentialTest, public testing::WithParamInterface<const char*> {
protected:
    static constexpr const char* kProxyAuthorization = "Basic cmVsYXk6cHc=";

    ProxyLoginTest()
        : m_proxy(kProxyLogin, m_server.port())
        , m_endpoint(std::string(GetParam()) + "://" + product::kQuoteServerHost +
                     gateway::QuoteServer::kServicePath) {
        quotes::TransportSettings settings;
        settings.proxyServer = m_proxy.origin();
        m_transport.SetSettings(settings);
        m_transport.SetEndpoint(m_endpoint);
    }

    ~ProxyLoginTest() override {
        // Closes the kept-alive connection before the proxy stops.
        m_transport.SetSettings({});
    }

    bool Tunnelled() const { return std::string(GetParam()) == "https"; }

    testsupport::TunnelProxy m_proxy;
    std::string m_endpoint;
};

TEST_P(ProxyLoginTest, AsksForTheProxysLoginAndSendsItThere) {
    m_transport.SetCredentialPrompt(Answering(quotes::Credentials{"relay", "pw"}));
    if (Tunnelled()) {
        try {
            Call();
            FAIL() << "a TLS handshake with a plain http server succeeded";
        } catch (const TransportError& error) {
            EXPECT_EQ(std::string(error.what()).find("407"), std::string::npos) << error.what();
        }
    } else {
        EXPECT_NE(Call().find("MnGetQuotesResponse"), std::string::npos);
    }
    ASSERT_EQ(m_challenges.size(), 1U);
    EXPECT_TRUE(m_challenges[0].proxy);
    EXPECT_EQ(m_challenges[0].realm, testsupport::TunnelProxy::kRealm);
    EXPECT_EQ(m_challenges[0].url, m_endpoint);
    EXPECT_EQ(m_challenges[0].proxyUrl, m_proxy.origin());
    const auto requests = m_proxy.requests();
    ASSERT_GE(requests.size(), 2U);
    EXPECT_EQ(requests.front().method, Tunnelled() ? "CONNECT" : "POST");
    EXPECT_EQ(requests.front().proxyAuthorization, "");
    EXPECT_EQ(requests.back().method, requests.front().method);
    EXPECT_EQ(requests.back().proxyAuthorization, kProxyAuthorization);
}

TEST_P(ProxyLoginTest, AWrongLoginIsAskedForThreeTimesAtMost) {
    m_transport.SetCredentialPrompt(Answering(quotes::Credentials{"relay", "wrong"}));
    EXPECT_THROW(Call(), quotes::AbortError);
    EXPECT_EQ(m_challenges.size(), static_cast<std::size_t>(HttpTransport::kMaxCredentialPrompts));
    for (const quotes::AuthChallenge& challenge : m_challenges) {
        EXPECT_TRUE(challenge.proxy);
    }
}

TEST_P(ProxyLoginTest, ACancelledLoginAbortsTheCall) {
    m_transport.SetCredentialPrompt(Answering(std::nullopt));
    EXPECT_THROW(Call(), quotes::AbortError);
    EXPECT_EQ(m_challenges.size(), 1U);
}

// Without a prompt the refusal is the error, as libcurl or the status gives it.
TEST_P(ProxyLoginTest, WithoutAPromptTheRefusalIsTheError) {
    try {
        Call();
        FAIL() << "no error";
    } catch (const TransportError& error) {
        const std::string message = error.what();
        if (Tunnelled()) {
            EXPECT_EQ(message.rfind("CONNECT tunnel failed, response 407", 0), 0U) << message;
            EXPECT_TRUE(EndsWith(message, ErrorSuffix(m_endpoint, kAction))) << message;
        } else {
            EXPECT_EQ(message, "Proxy Authentication Required (407) - '" + m_endpoint + "'");
        }
    }
}

// A proxy login typed for one proxy never reaches another, over a tunnel
// too: the second proxy is asked without it, and its own prompt comes up.
TEST_P(ProxyLoginTest, ALoginStaysWithItsProxy) {
    m_transport.SetCredentialPrompt(Answering(quotes::Credentials{"relay", "pw"}));
    if (Tunnelled()) {
        EXPECT_THROW(Call(), TransportError); // the TLS handshake, after the login
    } else {
        Call();
    }
    ASSERT_EQ(m_proxy.requests().back().proxyAuthorization, kProxyAuthorization);

    testsupport::TunnelProxy other(kProxyLogin, m_server.port());
    quotes::TransportSettings settings;
    settings.proxyServer = other.origin();
    m_transport.SetSettings(settings);
    m_transport.SetCredentialPrompt(Answering(std::nullopt));
    EXPECT_THROW(Call(), quotes::AbortError);
    const auto requests = other.requests();
    ASSERT_EQ(requests.size(), 1U);
    EXPECT_EQ(requests[0].proxyAuthorization, "");
    ASSERT_EQ(m_challenges.size(), 2U);
    EXPECT_EQ(m_challenges[1].proxyUrl, other.origin());
    m_transport.SetSettings({});
}

INSTANTIATE_TEST_SUITE_P(Endpoints, ProxyLoginTest, testing::Values("http", "https"));

// ---- User part of the endpoint --------------------------------------------

// Credentials in the URL are used for the login, never repeated in a text.
class UserPartTest : public TransportTest {
protected:
    static constexpr const char* kUserPart = "trader:s3cret@";

    // The URL with the user part put in after the scheme.
    static std::string WithUserPart(const std::string& url) {
        const auto hostStart = url.find("://") + 3;
        return url.substr(0, hostStart) + kUserPart + url.substr(hostStart);
    }

    static void ExpectNoUserPart(const std::string& text) {
        EXPECT_EQ(text.find("trader"), std::string::npos) << text;
        EXPECT_EQ(text.find("s3cret"), std::string::npos) << text;
    }
};

TEST_F(UserPartTest, IsSentAsTheLoginButLeftOutOfStatusAndPromptTexts) {
    ServerFaults faults;
    faults.basicAuth = "trader:s3cret";
    m_server.SetFaults(faults);
    m_transport.SetEndpoint(WithUserPart(m_server.url()));
    EXPECT_NO_THROW(Call());
    EXPECT_EQ(m_server.requests().back().authorization, "Basic dHJhZGVyOnMzY3JldA==");

    m_server.SetFaults(WithStatus(404));
    try {
        Call();
        FAIL() << "no error";
    } catch (const TransportError& error) {
        EXPECT_EQ(std::string(error.what()), "Not Found (404) - '" + m_server.url() + "'");
    }

    faults.basicAuth = "trader:other";
    m_server.SetFaults(faults);
    std::string promptUrl;
    m_transport.SetCredentialPrompt(
        [&promptUrl](const quotes::AuthChallenge& challenge) -> std::optional<quotes::Credentials> {
            promptUrl = challenge.url;
            return std::nullopt;
        });
    EXPECT_THROW(Call(), quotes::AbortError);
    EXPECT_EQ(promptUrl, m_server.url());
}

// A proxy logs the request line: the absolute URL there has no user part.
TEST_F(UserPartTest, IsLeftOutOfTheRequestLineThroughAProxy) {
    quotes::TransportSettings settings;
    settings.proxyServer = m_server.origin();
    m_transport.SetSettings(settings);
    const std::string endpoint =
        std::string("http://") + product::kQuoteServerHost + gateway::QuoteServer::kServicePath;
    m_transport.SetEndpoint(WithUserPart(endpoint));
    EXPECT_NO_THROW(Call());
    const auto requests = m_server.requests();
    ASSERT_EQ(requests.size(), 1U);
    EXPECT_EQ(requests[0].target, endpoint);
    EXPECT_EQ(requests[0].authorization, "Basic dHJhZGVyOnMzY3JldA==");
}

TEST_F(UserPartTest, IsLeftOutOfTransportErrorTexts) {
    const std::string url = WithUserPart(m_server.url());
    m_server.Stop();
    m_transport.SetEndpoint(url);
    try {
        Call();
        FAIL() << "no error";
    } catch (const TransportError& error) {
        ExpectNoUserPart(error.what());
        EXPECT_TRUE(EndsWith(error.what(), ErrorSuffix(m_server.url(), kAction))) << error.what();
    }
    try {
        m_transport.Execute(Request(), "urn:a\r\nX-Injected: 1");
        FAIL() << "no error";
    } catch (const TransportError& error) {
        ExpectNoUserPart(error.what());
    }
}

// Every failure of the exchange names the endpoint and the action, whatever
// part of it failed.
TEST_F(TransportTest, ActionThatCannotBeAHeaderIsReportedWithUrlAndAction) {
    const std::string action = "urn:a\r\nX-Injected: 1";
    try {
        m_transport.Execute(Request(), action);
        FAIL() << "no error";
    } catch (const TransportError& error) {
        EXPECT_EQ(std::string(error.what()), "SOAPAction cannot be sent in a header - URL:" +
                                                 m_server.url() + " - SOAPAction:" + action);
    }
    EXPECT_TRUE(m_server.requests().empty());
}

// ---- HTTPS -----------------------------------------------------------------

// A key and a self-signed certificate for 127.0.0.1, made by openssl in a
// fresh directory that goes with the object.
class SelfSignedCertificate {
public:
    SelfSignedCertificate() {
        std::string pattern = (std::filesystem::temp_directory_path() / "cc-tls-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("mkdtemp failed");
        }
        m_directory = pattern;
        const std::string command = "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj "
                                    "/CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 -keyout " +
                                    key() + " -out " + certificate() + " 2>/dev/null";
        if (std::system(command.c_str()) != 0) {
            throw std::runtime_error("openssl could not make a certificate");
        }
    }
    ~SelfSignedCertificate() { std::filesystem::remove_all(m_directory); }
    std::string key() const { return (m_directory / "key.pem").string(); }
    std::string certificate() const { return (m_directory / "cert.pem").string(); }

private:
    std::filesystem::path m_directory;
};

TEST(Https, SelfSignedServerIsRefused) {
    SelfSignedCertificate certificate;
    httplib::SSLServer server(certificate.certificate().c_str(), certificate.key().c_str());
    ASSERT_TRUE(server.is_valid());
    std::atomic<int> served = 0;
    server.Post(".*", [&served](const httplib::Request&, httplib::Response& response) {
        ++served;
        response.set_content("<a/>", "text/xml");
    });
    const int port = server.bind_to_any_port("127.0.0.1");
    std::thread thread([&server] { server.listen_after_bind(); });

    HttpTransport transport;
    const std::string url = "https://127.0.0.1:" + std::to_string(port) + "/";
    transport.SetEndpoint(url);
    try {
        transport.Execute(Request(), kAction);
        ADD_FAILURE() << "an unverified server was accepted";
    } catch (const TransportError& error) {
        EXPECT_TRUE(EndsWith(error.what(), ErrorSuffix(url, kAction))) << error.what();
        EXPECT_NE(std::string(error.what()).find("certificate"), std::string::npos) << error.what();
    }
    EXPECT_EQ(served, 0);
    server.stop();
    thread.join();
}

} // namespace
