#include "gateway/QuoteServer.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <netinet/in.h>
#include <ostream>
#include <string>
#include <string_view>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

#include <curl/curl.h>
#include <gtest/gtest.h>

#include "BuildSettings.h"
#include "base/CurlGlobal.h"
#include "gateway/SoapResponseWriter.h"
#include "quotes/ServiceDescription.h"
#include "quotes/ServiceErrors.h"
#include "quotes/SoapRequest.h"
#include "quotes/SoapResponse.h"
#include "tests/support/LoopbackQuoteServer.h"

namespace {

using testsupport::LoopbackQuoteServer;

struct Reply {
    CURLcode result = CURLE_OK;
    long status = 0;
    std::string body;
};

// A plain libcurl exchange, independent of the client under test. A chunked
// body goes without a Content-Length, so the server cannot know its size
// before reading it.
Reply Fetch(const std::string& url, const std::string* postBody, bool chunked = false) {
    base::EnsureCurlGlobal();
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headers(nullptr,
                                                                        &curl_slist_free_all);
    Reply reply;
    std::size_t sent = 0;
    curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
    if (postBody != nullptr && !chunked) {
        curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDS, postBody->c_str());
        curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDSIZE_LARGE,
                         static_cast<curl_off_t>(postBody->size()));
    }
    if (postBody != nullptr && chunked) {
        headers.reset(curl_slist_append(nullptr, "Transfer-Encoding: chunked"));
        curl_easy_setopt(curl.get(), CURLOPT_POST, 1L);
        curl_easy_setopt(curl.get(), CURLOPT_HTTPHEADER, headers.get());
        curl_easy_setopt(curl.get(), CURLOPT_READDATA, &sent);
        curl_easy_setopt(
            curl.get(), CURLOPT_READFUNCTION,
            +[](char* buffer, std::size_t size, std::size_t count, void* data) {
                // Pieces of at most 4 KiB, from a body of 'x'.
                constexpr std::size_t kTotal = std::size_t{3} << 20;
                constexpr std::size_t kPiece = 4096;
                auto* done = static_cast<std::size_t*>(data);
                const std::size_t piece = std::min({size * count, kPiece, kTotal - *done});
                std::memset(buffer, 'x', piece);
                *done += piece;
                return piece;
            });
    }
    curl_easy_setopt(
        curl.get(), CURLOPT_WRITEFUNCTION,
        +[](char* data, std::size_t size, std::size_t count, void* out) {
            static_cast<std::string*>(out)->append(data, size * count);
            return size * count;
        });
    curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &reply.body);
    reply.result = curl_easy_perform(curl.get());
    curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &reply.status);
    return reply;
}

TEST(QuoteServer, UnreadableRequestGetsAClientFault) {
    LoopbackQuoteServer server;
    const std::string junk = "<not-soap/>";
    const Reply reply = Fetch(server.url(), &junk);
    EXPECT_EQ(reply.status, 500);
    try {
        quotes::DecodeMnGetQuotesResponse(reply.body, '.');
        FAIL() << "no fault";
    } catch (const quotes::SoapFault& fault) {
        EXPECT_EQ(fault.faultCode(), "soap:Client");
    }
    ASSERT_EQ(server.requests().size(), 1U);
    EXPECT_EQ(server.requests()[0].status, 500);
    EXPECT_EQ(server.requests()[0].body, junk);
}

TEST(QuoteServer, ServesItsDescriptionForWsdlMode) {
    LoopbackQuoteServer server;
    const Reply reply = Fetch(server.url() + "?wsdl", nullptr);
    ASSERT_EQ(reply.status, 200);
    char path[] = "/tmp/quote-server-wsdl-XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    FILE* file = fdopen(fd, "w");
    std::fputs(reply.body.c_str(), file);
    std::fclose(file);
    const quotes::ServiceDescription description =
        quotes::ReadServiceDescription(path, quotes::kServiceName, quotes::kPortName);
    std::remove(path);
    EXPECT_EQ(description.endpoint, server.url());
    ASSERT_EQ(description.operations.count("MnGetQuotes"), 1U);
    EXPECT_EQ(description.operations.find("MnGetQuotes")->second.soapAction,
              std::string(product::kServiceNamespace) + "MnGetQuotes");
}

TEST(QuoteServer, BodyOverTheLimitIsRefusedAndNotKept) {
    LoopbackQuoteServer server;
    const std::string call = quotes::EncodeMnGetQuotesRequest(product::kServiceNamespace, 1);
    // Padded with spaces after the envelope, which a reader ignores.
    const std::string atLimit =
        call + std::string(gateway::ServerLimits{}.maxBodySize - call.size(), ' ');
    const std::string overLimit = atLimit + " ";

    const Reply accepted = Fetch(server.url(), &atLimit);
    EXPECT_EQ(accepted.result, CURLE_OK);
    EXPECT_EQ(accepted.status, 200);

    const Reply refused = Fetch(server.url(), &overLimit);
    EXPECT_EQ(refused.status, 413);
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2U);
    EXPECT_EQ(requests[0].body.size(), atLimit.size());
    EXPECT_EQ(requests[1].status, 413);
    EXPECT_TRUE(requests[1].body.empty());
}

// Bodies built to make a parser work hard are answered, each with a client
// fault within the limit or 413 beyond it, and the next call is served.
struct CostlyBodyCase {
    const char* name;
    std::string body;
    long status;
};

void PrintTo(const CostlyBodyCase& c, std::ostream* os) {
    *os << c.name;
}

std::string Numbered(const std::string& before, const std::string& after, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        text += before + std::to_string(i) + after;
    }
    return text;
}

constexpr const char* kEnvelopeStart =
    "<e:Envelope xmlns:e=\"http://schemas.xmlsoap.org/soap/envelope/\"><e:Body>";
constexpr const char* kEnvelopeEnd = "</e:Body></e:Envelope>";

class CostlyBody : public testing::TestWithParam<CostlyBodyCase> {};

TEST_P(CostlyBody, IsAnsweredAndTheNextCallServed) {
    LoopbackQuoteServer server;
    // A fault shape must fit the limit, or it would test the limit instead.
    ASSERT_EQ(GetParam().body.size() > gateway::ServerLimits{}.maxBodySize,
              GetParam().status == 413);
    const Reply refused = Fetch(server.url(), &GetParam().body);
    EXPECT_EQ(refused.status, GetParam().status);
    if (GetParam().status == 500) {
        EXPECT_NE(refused.body.find("soap:Client"), std::string::npos);
    }
    const std::string call = quotes::EncodeMnGetQuotesRequest(product::kServiceNamespace, 1);
    const Reply answered = Fetch(server.url(), &call);
    EXPECT_EQ(answered.status, 200);
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, CostlyBody,
    testing::Values(
        CostlyBodyCase{"100000 attributes", "<a" + Numbered(" a", "=\"\"", 100000) + "/>", 413},
        CostlyBodyCase{"attributes up to the limit", "<a" + Numbered(" a", "=\"\"", 900) + "/>",
                       500},
        CostlyBodyCase{"deep nesting",
                       std::string(kEnvelopeStart) + Numbered("<d", ">", 900) + kEnvelopeEnd, 500},
        CostlyBodyCase{"many namespaces", "<r>" + Numbered("<x xmlns=\"urn:", "\"/>", 350) + "</r>",
                       500},
        CostlyBodyCase{"a long name",
                       std::string(kEnvelopeStart) + "<" + std::string(7000, 'n') + "/>" +
                           kEnvelopeEnd,
                       500}));

TEST(QuoteServer, ChunkedBodyIsCutAtTheLimit) {
    LoopbackQuoteServer server;
    const std::string unused;
    const Reply refused = Fetch(server.url(), &unused, true);
    // The server may close before the client has sent all of its 3 MiB; when
    // the answer arrives, it is the refusal.
    if (refused.result == CURLE_OK) {
        EXPECT_EQ(refused.status, 413);
    }
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1U);
    EXPECT_EQ(requests[0].status, 413);
    EXPECT_TRUE(requests[0].body.empty());
}

TEST(QuoteServer, RequestLogKeepsTheLatestRequestsOnly) {
    LoopbackQuoteServer server;
    gateway::ServerLimits limits;
    limits.maxLoggedRequests = 3;
    limits.maxLoggedBodyBytes = 25;
    server.SetLimits(limits);
    for (const std::string body : {"a", "bb", "ccc", "dddd", "eeeee"}) {
        Fetch(server.url(), &body);
    }
    auto requests = server.requests();
    ASSERT_EQ(requests.size(), 3U);
    EXPECT_EQ(requests[0].body, "ccc");
    EXPECT_EQ(requests[2].body, "eeeee");

    // Too many bytes to stand beside the newest (5 + 21 > 25): only it stays.
    const std::string large(21, 'f');
    Fetch(server.url(), &large);
    requests = server.requests();
    ASSERT_EQ(requests.size(), 1U);
    EXPECT_EQ(requests[0].body, large);
}

TEST(QuoteServer, OtherPathsAreNotFound) {
    LoopbackQuoteServer server;
    const std::string body = "x";
    EXPECT_EQ(Fetch(server.origin() + "/other", &body).status, 404);
}

TEST(SoapResponseWriter, MultiReferenceRecordsStandAfterTheResponseElement) {
    const gateway::SoapResponseWriter writer("urn:q:");
    quotes::mnQuote quote;
    quote.MnInstrumentid = "EURUSD";
    quote.MnBid = 1.5;
    const std::string text = writer.GetQuotesResponse({quote, quote}, {true, false});
    EXPECT_LT(text.find("</tns:MnGetQuotesResponse>"), text.find("<tns:mnQuote id="));
    const quotes::ArrayOfMnQuote decoded = quotes::DecodeMnGetQuotesResponse(text, '.');
    ASSERT_EQ(decoded.size(), 2U);
    EXPECT_EQ(decoded[1]->MnBid, 1.5);
}

struct AddressCase {
    const char* host;
    bool loopback;
};

void PrintTo(const AddressCase& c, std::ostream* os) {
    *os << c.host;
}

class ListenAddress : public testing::TestWithParam<AddressCase> {};

TEST_P(ListenAddress, IsLoopbackOnlyOnTheLoopbackNetwork) {
    EXPECT_EQ(gateway::IsLoopbackAddress(GetParam().host), GetParam().loopback);
}

INSTANTIATE_TEST_SUITE_P(
    Hosts, ListenAddress,
    testing::Values(AddressCase{"127.0.0.1", true}, AddressCase{"127.255.0.9", true},
                    AddressCase{"::1", true}, AddressCase{"localhost", true},
                    AddressCase{"LocalHost", true}, AddressCase{"0.0.0.0", false},
                    AddressCase{"::", false}, AddressCase{"128.0.0.1", false},
                    AddressCase{"192.0.2.1", false}, AddressCase{"::ffff:192.0.2.1", false},
                    AddressCase{"quotes.zorvel.example", false}, AddressCase{"", false}));

// Everything the program (by default the product's) writes, both streams,
// and its exit status.
std::pair<std::string, int> RunQuoteServer(const std::string& arguments,
                                           const char* executable = QUOTE_SERVER_EXECUTABLE) {
    // timeout: should the address ever be bound, the server must not run on.
    const std::string command = std::string("timeout 10 ") + executable + " " + arguments + " 2>&1";
    std::unique_ptr<FILE, decltype(&pclose)> program(popen(command.c_str(), "r"), &pclose);
    std::string output;
    char buffer[256];
    while (program && std::fgets(buffer, sizeof(buffer), program.get()) != nullptr) {
        output += buffer;
    }
    const int status = program ? pclose(program.release()) : -1;
    return {output, status};
}

// 192.0.2.1 (a documentation address) is on no interface here, so the
// warning is seen without opening a port to the network.
TEST(QuoteServerProgram, WarnsOfAnAddressOtherThanLoopback) {
    const auto [output, status] = RunQuoteServer("--host 192.0.2.1");
    EXPECT_NE(status, 0);
    EXPECT_NE(output.find("quote-server: warning: 192.0.2.1 is not a loopback address"),
              std::string::npos)
        << output;
}

struct RefusedStartCase {
    const char* name;
    std::string arguments;
    std::string message;
    const char* program = QUOTE_SERVER_EXECUTABLE;
};

void PrintTo(const RefusedStartCase& c, std::ostream* os) {
    *os << c.name;
}

class RefusedStart : public testing::TestWithParam<RefusedStartCase> {};

// What the program cannot use ends it at once with status 2 and a message
// that says why, never a server on some other port.
TEST_P(RefusedStart, EndsWithStatusTwoAndTheReason) {
    const auto [output, status] = RunQuoteServer(GetParam().arguments, GetParam().program);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << status;
    EXPECT_NE(output.find("quote-server: " + GetParam().message + "\n"), std::string::npos)
        << output;
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, RefusedStart,
    testing::Values(
        RefusedStartCase{"PortOutOfRange", "--port 70000",
                         "--port takes a whole number from 0 to 65535, not '70000'"},
        RefusedStartCase{"PortWithLetters", "--port 12ab",
                         "--port takes a whole number from 0 to 65535, not '12ab'"},
        RefusedStartCase{"PortPastLong", "--port 99999999999",
                         "--port takes a whole number from 0 to 65535, not '99999999999'"},
        RefusedStartCase{"NegativeDelay", "--delay -5",
                         "--delay takes a whole number from 0 to 86400000, not '-5'",
                         QUOTE_SERVER_TEST_SWITCHES_EXECUTABLE},
        RefusedStartCase{"NoThreads", "--threads 0",
                         "--threads takes a whole number from 1 to 64, not '0'"},
        RefusedStartCase{"UnknownOption", "--verbose", "unknown option --verbose"},
        RefusedStartCase{"LogInNoFolder", "--log /nonexistent-folder/requests.log",
                         "cannot open /nonexistent-folder/requests.log: No such file or "
                         "directory"}),
    [](const testing::TestParamInfo<RefusedStartCase>& caseInfo) { return caseInfo.param.name; });

TEST(QuoteServerProgram, APortInUseEndsItWithTheSystemsReason) {
    const int taken = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(taken, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    ASSERT_EQ(bind(taken, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ASSERT_EQ(listen(taken, 1), 0);
    ASSERT_EQ(getsockname(taken, reinterpret_cast<sockaddr*>(&address), &length), 0);
    const std::string port = std::to_string(ntohs(address.sin_port));
    const auto [output, status] = RunQuoteServer("--port " + port);
    close(taken);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << status;
    EXPECT_NE(output.find("quote-server: cannot listen on 127.0.0.1:" + port +
                          ": Address already in use\n"),
              std::string::npos)
        << output;
}

// The threads of this process: the server's serving threads show here.
std::size_t ThreadCount() {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry :
         std::filesystem::directory_iterator("/proc/self/task")) {
        ++count;
    }
    return count;
}

std::size_t ThreadsWhileServing(unsigned threads) {
    gateway::QuoteServer server(1, product::kServiceNamespace);
    server.SetThreads(threads);
    const std::size_t before = ThreadCount();
    server.Start("127.0.0.1", 0);
    const std::size_t serving = ThreadCount() - before;
    server.Stop();
    return serving;
}

TEST(QuoteServer, ServesWithTheThreadsItIsGiven) {
    const std::size_t one = ThreadsWhileServing(1);
    EXPECT_GE(one, 1U);
    EXPECT_EQ(ThreadsWhileServing(5), one + 4);
    EXPECT_EQ(ThreadsWhileServing(9), one + 8);
}

// The output of a program's --help.
std::string HelpOf(const char* program) {
    const auto [output, status] = RunQuoteServer("--help", program);
    EXPECT_EQ(status, 0) << program;
    return output;
}

// The switches that make the server misbehave for the tests of its clients,
// with a value where they take one.
const char* const kTestSwitches[] = {"--multi-ref",      "--nil-items",
                                     "--empty",          "--soap-fault broken",
                                     "--status 500",     "--content-type text/plain",
                                     "--delay 5",        "--drop",
                                     "--basic-auth u:p", "--proxy-auth u:p"};

TEST(QuoteServerProgram, HelpDocumentsTheOptionsOfEachBuild) {
    const std::string product = HelpOf(QUOTE_SERVER_EXECUTABLE);
    const std::string testBuild = HelpOf(QUOTE_SERVER_TEST_SWITCHES_EXECUTABLE);
    for (const char* flag :
         {"--port", "--seed", "--threads", "--source", "--access-log", "--log"}) {
        EXPECT_NE(product.find(flag), std::string::npos) << flag;
        EXPECT_NE(testBuild.find(flag), std::string::npos) << flag;
    }
    for (const std::string_view testSwitch : kTestSwitches) {
        const std::string flag(testSwitch.substr(0, testSwitch.find(' ')));
        EXPECT_EQ(product.find(flag + " "), std::string::npos) << flag;
        EXPECT_NE(testBuild.find(flag + " "), std::string::npos) << flag;
    }
    EXPECT_EQ(product.find("request log in memory"), std::string::npos);
}

class InstalledProgram : public testing::TestWithParam<const char*> {};

// The program that is installed has no test switch: each is an unknown
// option, and nothing serves.
TEST_P(InstalledProgram, RefusesATestSwitchAsAnUnknownOption) {
    const std::string arguments = GetParam();
    const std::string flag = arguments.substr(0, arguments.find(' '));
    const auto [output, status] = RunQuoteServer(arguments);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << status;
    EXPECT_NE(output.find("quote-server: unknown option " + flag + "\n"), std::string::npos)
        << output;
}

INSTANTIATE_TEST_SUITE_P(Switches, InstalledProgram, testing::ValuesIn(kTestSwitches),
                         [](const testing::TestParamInfo<const char*>& test) {
                             std::string name;
                             for (const char c : std::string_view(test.param)) {
                                 if (c == ' ') {
                                     break;
                                 }
                                 if (c != '-') {
                                     name += c;
                                 }
                             }
                             return name;
                         });

} // namespace
