// The quote server with many clients at once: kept-alive connections beyond
// any thread count, slow clients, delayed answers, idle time-outs, the status
// line, a socket handed over by a service manager, and the escaped log.

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <netinet/in.h>
#include <optional>
#include <ostream>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "BuildSettings.h"
#include "gateway/QuoteServer.h"
#include "quotes/SoapRequest.h"
#include "tests/support/CollectedLog.h"
#include "tests/support/LoopbackQuoteServer.h"

namespace {

using gateway::QuoteServer;
using testsupport::LoopbackQuoteServer;

// How long a client waits for a byte before the test gives up on it; a bound
// against a hang, far above any answer's time.
constexpr int kReceiveGuardSeconds = 30;

struct Answer {
    int status = 0;
    std::string head;
    std::string body;
};

// A plain blocking TCP client that speaks just enough HTTP/1.1 to send a
// request and read one answer with a Content-Length, on one kept connection.
class RawClient {
public:
    explicit RawClient(int port, int receiveBuffer = 0) {
        m_fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (m_fd < 0) {
            throw std::runtime_error("socket failed");
        }
        if (receiveBuffer > 0) {
            setsockopt(m_fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof(receiveBuffer));
        }
        timeval guard{kReceiveGuardSeconds, 0};
        setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &guard, sizeof(guard));
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
            close(m_fd);
            throw std::runtime_error("connect failed");
        }
    }
    ~RawClient() { close(m_fd); }
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;

    void Send(const std::string& bytes) {
        if (!TrySend(bytes)) {
            throw std::runtime_error("send failed");
        }
    }

    // False when the server has ended the connection.
    bool TrySend(const std::string& bytes) {
        std::size_t sent = 0;
        while (sent < bytes.size()) {
            const ssize_t n = send(m_fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) {
                return false;
            }
            sent += static_cast<std::size_t>(n);
        }
        return true;
    }

    // Sends without waiting, until the request has gone count times or the
    // socket would block; returns how many whole requests went.
    int SendUntilFull(const std::string& request, int count) {
        fcntl(m_fd, F_SETFL, fcntl(m_fd, F_GETFL) | O_NONBLOCK);
        int whole = 0;
        for (; whole < count; ++whole) {
            const ssize_t n = send(m_fd, request.data(), request.size(), MSG_NOSIGNAL);
            if (n != static_cast<ssize_t>(request.size())) {
                break;
            }
        }
        fcntl(m_fd, F_SETFL, fcntl(m_fd, F_GETFL) & ~O_NONBLOCK);
        return whole;
    }

    // The next answer, or nothing when the connection ends first.
    std::optional<Answer> Read() {
        std::size_t headEnd = 0;
        while ((headEnd = m_buffer.find("\r\n\r\n")) == std::string::npos) {
            if (!Fill()) {
                return std::nullopt;
            }
        }
        Answer answer;
        answer.head = m_buffer.substr(0, headEnd + 4);
        answer.status = std::atoi(answer.head.c_str() + std::strlen("HTTP/1.1 "));
        std::size_t length = 0;
        const auto field = Lower(answer.head).find("\r\ncontent-length:");
        if (field != std::string::npos) {
            length = std::strtoul(answer.head.c_str() + field + std::strlen("\r\ncontent-length:"),
                                  nullptr, 10);
        }
        while (m_buffer.size() < headEnd + 4 + length) {
            if (!Fill()) {
                return std::nullopt;
            }
        }
        answer.body = m_buffer.substr(headEnd + 4, length);
        m_buffer.erase(0, headEnd + 4 + length);
        return answer;
    }

    // Whether the server ends the connection (rather than the guard expiring).
    bool WaitForClose() {
        char byte = 0;
        for (;;) {
            const ssize_t n = recv(m_fd, &byte, 1, 0);
            if (n == 0 || (n < 0 && errno == ECONNRESET)) {
                return true;
            }
            if (n < 0) {
                return false;
            }
        }
    }

    // Whether the server has ended the connection, without waiting.
    bool HasEnded() {
        char byte = 0;
        const ssize_t n = recv(m_fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
        return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
    }

    int localPort() const {
        sockaddr_in address{};
        socklen_t length = sizeof(address);
        getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length);
        return ntohs(address.sin_port);
    }

private:
    static std::string Lower(std::string text) {
        for (char& c : text) {
            if (c >= 'A' && c <= 'Z') {
                c = static_cast<char>(c - 'A' + 'a');
            }
        }
        return text;
    }

    bool Fill() {
        char chunk[16384];
        const ssize_t n = recv(m_fd, chunk, sizeof(chunk), 0);
        if (n <= 0) {
            return false;
        }
        m_buffer.append(chunk, static_cast<std::size_t>(n));
        return true;
    }

    int m_fd = -1;
    std::string m_buffer;
};

std::string QuotesCall(const std::string& soapAction = "MnGetQuotes") {
    const std::string body = quotes::EncodeMnGetQuotesRequest(product::kServiceNamespace, 1);
    return std::string("POST ") + QuoteServer::kServicePath +
           " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: text/xml\r\nSOAPAction: " + soapAction +
           "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

std::string Get(const std::string& target) {
    return "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
}

bool IsQuotesAnswer(const std::optional<Answer>& answer) {
    return answer && answer->status == 200 &&
           answer->body.find("MnGetQuotesResponse") != std::string::npos;
}

// ---- Many clients ----------------------------------------------------------

constexpr int kKeptAliveClients = 64;

// Far more kept-alive clients than the server has threads are all answered,
// twice each on their own connection, while one client sends half a request
// head and stops and another asks without reading its answers.
TEST(QuoteServerClients, KeptAliveClientsBeyondTheThreadsAreAllAnsweredBesideSlowOnes) {
    LoopbackQuoteServer server;
    RawClient slowSender(server.port());
    slowSender.Send(std::string("POST ") + QuoteServer::kServicePath +
                    " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Le");
    // A small receive buffer: the server's answers pile up unread.
    constexpr int kSmallBuffer = 4096;
    constexpr int kUnreadRequests = 2000;
    RawClient slowReader(server.port(), kSmallBuffer);
    EXPECT_GT(slowReader.SendUntilFull(Get(std::string(QuoteServer::kServicePath) + "?wsdl"),
                                       kUnreadRequests),
              0);

    std::vector<std::unique_ptr<RawClient>> clients;
    for (int i = 0; i < kKeptAliveClients; ++i) {
        clients.push_back(std::make_unique<RawClient>(server.port()));
    }
    for (int round = 0; round < 2; ++round) {
        for (auto& client : clients) {
            client->Send(QuotesCall());
        }
        for (auto& client : clients) {
            EXPECT_TRUE(IsQuotesAnswer(client->Read())) << "round " << round;
        }
    }
    EXPECT_EQ(server.connectionCount(), kKeptAliveClients + 2U);
    std::set<int> ports;
    for (const auto& request : server.requests()) {
        ports.insert(request.remotePort);
    }
    EXPECT_EQ(ports.size(), static_cast<std::size_t>(kKeptAliveClients));
    EXPECT_EQ(server.requests().size(), 2U * kKeptAliveClients);
}

// Answers that wait out the delay fault hold no thread: other clients are
// answered meanwhile, and the waiting ones are answered afterwards.
TEST(QuoteServerClients, DelayedAnswersLeaveTheOthersServed) {
    gateway::ServerFaults faults;
    faults.delay = std::chrono::hours(1);
    LoopbackQuoteServer server(faults);
    std::vector<std::unique_ptr<RawClient>> waiting;
    for (int i = 0; i < kKeptAliveClients; ++i) {
        waiting.push_back(std::make_unique<RawClient>(server.port()));
        waiting.back()->Send(QuotesCall());
    }
    for (int i = 0; i < kKeptAliveClients; ++i) {
        RawClient other(server.port());
        other.Send(Get(QuoteServer::kStatusPath));
        const auto answer = other.Read();
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, 200);
    }
    // None of the delayed calls was answered while the others were.
    EXPECT_TRUE(server.requests().empty());
    // Stopping ends every wait: with a 503 or the connection's end, never a price.
    server.Stop();
    for (auto& client : waiting) {
        const auto answer = client->Read();
        if (answer) {
            EXPECT_EQ(answer->status, 503);
        }
    }
}

TEST(QuoteServerClients, DelayedAnswersComeWhenTheDelayIsOver) {
    gateway::ServerFaults faults;
    faults.delay = std::chrono::milliseconds(200);
    LoopbackQuoteServer server(faults);
    std::vector<std::unique_ptr<RawClient>> clients;
    for (int i = 0; i < kKeptAliveClients; ++i) {
        clients.push_back(std::make_unique<RawClient>(server.port()));
        clients.back()->Send(QuotesCall());
    }
    for (auto& client : clients) {
        EXPECT_TRUE(IsQuotesAnswer(client->Read()));
    }
    EXPECT_EQ(server.requests().size(), static_cast<std::size_t>(kKeptAliveClients));
}

// ---- A body over the limit ------------------------------------------------

struct OversizedCase {
    const char* name;
    std::size_t bodySize;
    // Whether the client hears the 413, or the connection ends under it.
    bool refusalHeard;
};

void PrintTo(const OversizedCase& c, std::ostream* os) {
    *os << c.name;
}

class ChunkedBodyOverTheLimit : public testing::TestWithParam<OversizedCase> {};

// A chunked body announces no size: the server drops it as it comes, and
// refuses it when it ends, or ends the connection when it goes on and on.
TEST_P(ChunkedBodyOverTheLimit, IsDroppedAndRefused) {
    constexpr std::size_t kLimit = 1000;
    constexpr std::size_t kChunk = 64 * 1024;
    LoopbackQuoteServer server;
    gateway::ServerLimits limits;
    limits.maxBodySize = kLimit;
    server.SetLimits(limits);
    RawClient client(server.port());
    client.Send(std::string("POST ") + QuoteServer::kServicePath +
                " HTTP/1.1\r\nHost: 127.0.0.1\r\nTransfer-Encoding: chunked\r\n\r\n");
    bool sent = true;
    for (std::size_t done = 0; sent && done < GetParam().bodySize; done += kChunk) {
        const std::size_t size = std::min(kChunk, GetParam().bodySize - done);
        char length[32];
        std::snprintf(length, sizeof(length), "%zx\r\n", size);
        sent = client.TrySend(length + std::string(size, 'x') + "\r\n");
    }
    if (sent) {
        client.TrySend("0\r\n\r\n");
    }
    const auto answer = client.Read();
    if (GetParam().refusalHeard) {
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, 413);
        EXPECT_TRUE(client.WaitForClose());
    } else {
        EXPECT_FALSE(answer);
    }
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1U);
    EXPECT_EQ(requests[0].status, 413);
    EXPECT_TRUE(requests[0].body.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Bodies, ChunkedBodyOverTheLimit,
    testing::Values(OversizedCase{"JustOver", 1001, true},
                    OversizedCase{"ThreeMegabytes", std::size_t{3} << 20, true},
                    OversizedCase{"WithoutEnd", std::size_t{64} << 20, false}),
    [](const testing::TestParamInfo<OversizedCase>& test) { return std::string(test.param.name); });

// ---- Idle time-out ---------------------------------------------------------

struct IdleCase {
    const char* name;
    // What the client sends before it goes quiet.
    std::string sent;
    bool answered;
};

void PrintTo(const IdleCase& c, std::ostream* os) {
    *os << c.name;
}

class IdleTimeout : public testing::TestWithParam<IdleCase> {};

TEST_P(IdleTimeout, ClosesAQuietConnection) {
    LoopbackQuoteServer server;
    gateway::ServerLimits limits;
    limits.idleTimeout = std::chrono::seconds(1);
    server.SetLimits(limits);
    server.Stop();
    server.Restart();
    RawClient client(server.port());
    client.Send(GetParam().sent);
    if (GetParam().answered) {
        EXPECT_TRUE(IsQuotesAnswer(client.Read()));
    }
    EXPECT_TRUE(client.WaitForClose());
    // The server serves on: the time-out closed one connection only.
    RawClient next(server.port());
    next.Send(QuotesCall());
    EXPECT_TRUE(IsQuotesAnswer(next.Read()));
}

INSTANTIATE_TEST_SUITE_P(
    Clients, IdleTimeout,
    testing::Values(IdleCase{"Silent", "", false},
                    IdleCase{"HalfAHead", "POST /wsMetaInfo/mnPrices.asmx HTTP/1.1\r\nHo", false},
                    IdleCase{"HalfABody", QuotesCall().substr(0, QuotesCall().size() - 10), false},
                    IdleCase{"KeptAliveAfterAnAnswer", QuotesCall(), true}),
    [](const testing::TestParamInfo<IdleCase>& test) { return std::string(test.param.name); });

// ---- Request deadline and clients' connections ----------------------------

constexpr auto kTestDeadline = std::chrono::seconds(1);
// The pace of a slow sender: far inside the idle time-out, which it would
// keep from ever running out.
constexpr auto kTricklePause = std::chrono::milliseconds(50);
// Bytes a trickle may send before the test calls it not cut: many deadlines.
constexpr std::size_t kTrickleBound = 600;

struct TrickleCase {
    const char* name;
    // Sent at once, then answered when answeredFirst.
    std::string before;
    bool answeredFirst;
    // Sent a byte at a time.
    std::string trickled;
};

void PrintTo(const TrickleCase& c, std::ostream* os) {
    *os << c.name;
}

std::string LongHead() {
    return std::string("POST ") + QuoteServer::kServicePath +
           " HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Padding: " + std::string(4000, 'p') + "\r\n";
}

class RequestDeadline : public testing::TestWithParam<TrickleCase> {};

// A request trickled a byte at a time, each well within the idle time-out, is
// cut once its deadline is past; the next client is served.
TEST_P(RequestDeadline, CutsASlowSender) {
    LoopbackQuoteServer server;
    gateway::ServerLimits limits;
    limits.requestDeadline = kTestDeadline;
    server.SetLimits(limits);
    server.Stop();
    server.Restart();
    RawClient client(server.port());
    client.Send(GetParam().before);
    if (GetParam().answeredFirst) {
        EXPECT_TRUE(IsQuotesAnswer(client.Read()));
    }
    const std::string& trickled = GetParam().trickled;
    ASSERT_GT(trickled.size(), kTrickleBound);
    bool cut = false;
    for (std::size_t i = 0; i < kTrickleBound && !cut; ++i) {
        cut = !client.TrySend(trickled.substr(i, 1)) || client.HasEnded();
        std::this_thread::sleep_for(kTricklePause);
    }
    EXPECT_TRUE(cut || client.HasEnded());
    RawClient next(server.port());
    next.Send(QuotesCall());
    EXPECT_TRUE(IsQuotesAnswer(next.Read()));
}

INSTANTIATE_TEST_SUITE_P(
    Senders, RequestDeadline,
    testing::Values(TrickleCase{"Head", "", false, LongHead()},
                    TrickleCase{"Body", LongHead() + "Content-Length: 4000\r\n\r\n", false,
                                std::string(4000, ' ')},
                    TrickleCase{"NextRequestOnAKeptConnection", QuotesCall(), true, LongHead()}),
    [](const testing::TestParamInfo<TrickleCase>& test) { return std::string(test.param.name); });

// Between requests a kept-alive connection waits as long as the idle time-out
// allows, the deadline notwithstanding.
TEST(RequestDeadline, LeavesAnIdleConnectionOpen) {
    LoopbackQuoteServer server;
    gateway::ServerLimits limits;
    limits.requestDeadline = kTestDeadline;
    server.SetLimits(limits);
    server.Stop();
    server.Restart();
    RawClient client(server.port());
    client.Send(QuotesCall());
    EXPECT_TRUE(IsQuotesAnswer(client.Read()));
    std::this_thread::sleep_for(3 * kTestDeadline);
    EXPECT_FALSE(client.HasEnded());
    client.Send(QuotesCall());
    EXPECT_TRUE(IsQuotesAnswer(client.Read()));
}

// A stop waits for the requests in flight, but not for one that a client
// holds open: its deadline still runs while the others drain, and ends it.
TEST(RequestDeadline, EndsARequestHeldOpenWhileTheServerStops) {
    LoopbackQuoteServer server;
    gateway::ServerLimits limits;
    limits.requestDeadline = kTestDeadline;
    // Far longer than the test may take: only the deadline can end the drain.
    limits.drainTime = std::chrono::hours(1);
    server.SetLimits(limits);
    server.Stop();
    server.Restart();
    auto holding = std::make_unique<RawClient>(server.port());
    holding->Send(std::string("POST ") + QuoteServer::kServicePath +
                  " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: text/xml\r\n"
                  "Expect: 100-continue\r\nContent-Length: 400\r\n\r\n");
    const auto goOn = holding->Read();
    ASSERT_TRUE(goOn);
    ASSERT_EQ(goOn->status, 100);

    std::thread stopping([&server] { server.Stop(); });
    const std::optional<Answer> answer = holding->Read();
    const bool ended = holding->HasEnded();
    // Had the deadline not ended it, the client's own close ends the drain.
    holding.reset();
    stopping.join();
    EXPECT_FALSE(answer);
    EXPECT_TRUE(ended);
}

// One client address holds at most its share of connections: one more is
// closed unanswered, and once one of its connections ends it may open another.
TEST(ClientConnections, AreLimitedPerAddress) {
    constexpr unsigned kPerClient = 4;
    LoopbackQuoteServer server;
    gateway::ServerLimits limits;
    limits.maxConnectionsPerClient = kPerClient;
    limits.limitLoopbackClients = true;
    server.SetLimits(limits);
    server.Stop();
    server.Restart();
    std::vector<std::unique_ptr<RawClient>> clients;
    for (unsigned i = 0; i < kPerClient; ++i) {
        clients.push_back(std::make_unique<RawClient>(server.port()));
        clients.back()->Send(QuotesCall());
        EXPECT_TRUE(IsQuotesAnswer(clients.back()->Read())) << i;
    }
    {
        RawClient refused(server.port());
        refused.TrySend(QuotesCall());
        EXPECT_FALSE(refused.Read().has_value());
    }
    clients.front()->Send(
        QuotesCall().replace(QuotesCall().find("Host:"), 0, "Connection: close\r\n"));
    EXPECT_TRUE(IsQuotesAnswer(clients.front()->Read()));
    EXPECT_TRUE(clients.front()->WaitForClose());
    // The client may see the close before the server has counted it: a
    // refused attempt ends at once, and the next one is made.
    bool answered = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!answered && std::chrono::steady_clock::now() < deadline) {
        RawClient admitted(server.port());
        admitted.TrySend(QuotesCall());
        answered = IsQuotesAnswer(admitted.Read());
        if (!answered) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    EXPECT_TRUE(answered);
}

// By default loopback clients, this machine's own programs, are not held to
// the limit.
TEST(ClientConnections, OnLoopbackAreNotLimitedByDefault) {
    LoopbackQuoteServer server;
    std::vector<std::unique_ptr<RawClient>> clients;
    for (unsigned i = 0; i <= gateway::ServerLimits{}.maxConnectionsPerClient; ++i) {
        clients.push_back(std::make_unique<RawClient>(server.port()));
        clients.back()->Send(QuotesCall());
    }
    for (auto& client : clients) {
        EXPECT_TRUE(IsQuotesAnswer(client->Read()));
    }
}

// ---- Strict HTTP -----------------------------------------------------------

// A call to the service with these fields between the Host line and the
// blank line, and this body.
std::string CallWith(const std::string& fields, const std::string& body,
                     const std::string& lineEnd = "\r\n") {
    return std::string("POST ") + QuoteServer::kServicePath + " HTTP/1.1" + lineEnd +
           "Host: 127.0.0.1" + lineEnd + "Content-Type: text/xml" + lineEnd + fields + lineEnd +
           body;
}

std::string CallBody() {
    return quotes::EncodeMnGetQuotesRequest(product::kServiceNamespace, 1);
}

std::string Length(const std::string& body) {
    return "Content-Length: " + std::to_string(body.size()) + "\r\n";
}

std::string Chunked(const std::string& body) {
    char size[32];
    std::snprintf(size, sizeof(size), "%zx", body.size());
    return std::string(size) + "\r\n" + body + "\r\n0\r\n\r\n";
}

struct HeadCase {
    const char* name;
    std::string request;
};

void PrintTo(const HeadCase& c, std::ostream* os) {
    *os << c.name;
}

class AmbiguousHead : public testing::TestWithParam<HeadCase> {};

// Each shape that two servers could frame differently is refused with 400
// before the call is answered, the connection ends, and the next client is
// served.
TEST_P(AmbiguousHead, IsRefusedAndItsConnectionClosed) {
    LoopbackQuoteServer server;
    {
        RawClient client(server.port());
        client.Send(GetParam().request);
        const std::optional<Answer> answer = client.Read();
        ASSERT_TRUE(answer.has_value());
        EXPECT_EQ(answer->status, 400);
        EXPECT_TRUE(client.WaitForClose());
    }
    for (const auto& request : server.requests()) {
        EXPECT_EQ(request.status, 400);
        EXPECT_TRUE(request.body.empty());
    }
    RawClient next(server.port());
    next.Send(QuotesCall());
    EXPECT_TRUE(IsQuotesAnswer(next.Read()));
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, AmbiguousHead,
    testing::Values(
        HeadCase{
            "LengthBesideChunked",
            CallWith(Length(CallBody()) + "Transfer-Encoding: chunked\r\n", Chunked(CallBody()))},
        HeadCase{
            "ChunkedBesideLength",
            CallWith("Transfer-Encoding: chunked\r\n" + Length(CallBody()), Chunked(CallBody()))},
        HeadCase{"TwoEqualLengths", CallWith(Length(CallBody()) + Length(CallBody()), CallBody())},
        HeadCase{"TwoLengths", CallWith(Length(CallBody()) + "Content-Length: 5\r\n", CallBody())},
        HeadCase{"SpaceBeforeTheColon",
                 CallWith("Transfer-Encoding : chunked\r\n", Chunked(CallBody()))},
        HeadCase{"TabBeforeTheColon",
                 CallWith("Content-Length\t: " + std::to_string(CallBody().size()) + "\r\n",
                          CallBody())},
        HeadCase{"SpaceInAName", CallWith("X Client: 1\r\n" + Length(CallBody()), CallBody())},
        HeadCase{"NulInAValue",
                 CallWith(std::string("X-Client: a\0b\r\n", 15) + Length(CallBody()), CallBody())},
        HeadCase{"NulInAName",
                 CallWith(std::string("X\0Client: ab\r\n", 14) + Length(CallBody()), CallBody())},
        HeadCase{"ControlInAValue",
                 CallWith("X-Client: a\x01z\r\n" + Length(CallBody()), CallBody())},
        HeadCase{"EscapeInAValue",
                 CallWith("X-Client: a\x1bz\r\n" + Length(CallBody()), CallBody())},
        HeadCase{"DeleteInAValue",
                 CallWith("X-Client: a\x7fz\r\n" + Length(CallBody()), CallBody())},
        HeadCase{"CarriageReturnInAValue",
                 CallWith("X-Client: a\rz\r\n" + Length(CallBody()), CallBody())},
        HeadCase{"BareLineFeeds",
                 CallWith("Content-Length: " + std::to_string(CallBody().size()) + "\n", CallBody(),
                          "\n")},
        HeadCase{"OneBareLineFeed", CallWith("X-Client: 1\n" + Length(CallBody()), CallBody())},
        HeadCase{
            "BareLineFeedEndingTheHead",
            CallWith(Length(CallBody()), CallBody())
                .replace(CallWith(Length(CallBody()), CallBody()).find("\r\n\r\n") + 2, 2, "\n")},
        HeadCase{"BareLineFeedAfterTheRequestLine",
                 CallWith(Length(CallBody()), CallBody())
                     .replace(CallWith(Length(CallBody()), CallBody()).find("\r\n"), 2, "\n")},
        HeadCase{"GzipCoding", CallWith("Transfer-Encoding: gzip\r\n", CallBody())},
        HeadCase{"GzipThenChunked",
                 CallWith("Transfer-Encoding: gzip, chunked\r\n", Chunked(CallBody()))},
        HeadCase{"ChunkedTwice",
                 CallWith("Transfer-Encoding: chunked\r\nTransfer-Encoding: chunked\r\n",
                          Chunked(CallBody()))},
        HeadCase{"ChunkedInHttp10",
                 std::string("POST ") + QuoteServer::kServicePath +
                     " HTTP/1.0\r\nHost: 127.0.0.1\r\nTransfer-Encoding: chunked\r\n\r\n" +
                     Chunked(CallBody())},
        HeadCase{"FoldedValue", CallWith("X-Client: a\r\n b\r\n" + Length(CallBody()), CallBody())},
        HeadCase{"FoldedWithATab",
                 CallWith("X-Client: a\r\n\tb\r\n" + Length(CallBody()), CallBody())},
        HeadCase{"FoldedLength",
                 CallWith("Content-Length:\r\n " + std::to_string(CallBody().size()) + "\r\n",
                          CallBody())},
        HeadCase{"FoldedGet",
                 "GET /status HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Client: a\r\n b\r\n\r\n"},
        HeadCase{"BareLineFeedGet", "GET /status HTTP/1.1\nHost: 127.0.0.1\n\n"}),
    [](const testing::TestParamInfo<HeadCase>& test) { return std::string(test.param.name); });

class PlainHead : public testing::TestWithParam<HeadCase> {};

// What real clients send is taken as it stands, twice on one connection.
TEST_P(PlainHead, IsAnswered) {
    LoopbackQuoteServer server;
    auto client = std::make_unique<RawClient>(server.port());
    for (int round = 0; round < 2; ++round) {
        client->Send(GetParam().request);
        std::optional<Answer> answer = client->Read();
        if (answer && answer->status == 100) {
            answer = client->Read();
        }
        ASSERT_TRUE(answer.has_value()) << "round " << round;
        EXPECT_EQ(answer->status, 200) << "round " << round;
        if (answer->head.find("Connection: close") != std::string::npos) {
            client = std::make_unique<RawClient>(server.port());
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, PlainHead,
    testing::Values(
        HeadCase{"Length", CallWith(Length(CallBody()), CallBody())},
        HeadCase{"Chunked", CallWith("Transfer-Encoding: chunked\r\n", Chunked(CallBody()))},
        HeadCase{"ChunkedInCapitals",
                 CallWith("Transfer-Encoding: Chunked\r\n", Chunked(CallBody()))},
        HeadCase{
            "NoSpaceAfterTheColon",
            CallWith("Content-Length:" + std::to_string(CallBody().size()) + "\r\n", CallBody())},
        HeadCase{"BlanksAroundValues",
                 CallWith("X-Client: \t a b \t\r\n" + Length(CallBody()), CallBody())},
        HeadCase{"EmptyValues",
                 CallWith("X-Client:\r\nX-Other: \r\nSOAPAction: \"\"\r\n" + Length(CallBody()),
                          CallBody())},
        HeadCase{"TabAndHighBytesInAValue",
                 CallWith("User-Agent: a\tb \xc3\xa9\xff\r\n" + Length(CallBody()), CallBody())},
        HeadCase{"TokenCharactersInNames",
                 CallWith("X-!#$%&'*+.^_`|~9: 1\r\nCookie: a=1; b=2\r\n" + Length(CallBody()),
                          CallBody())},
        HeadCase{"ExpectContinue",
                 CallWith("Expect: 100-continue\r\n" + Length(CallBody()), CallBody())},
        HeadCase{"ManyFields", CallWith(
                                   [] {
                                       std::string fields;
                                       for (int i = 0; i < 40; ++i) {
                                           fields += "X-Field-" + std::to_string(i) + ": " +
                                                     std::string(40, 'v') + "\r\n";
                                       }
                                       return fields;
                                   }() +
                                       Length(CallBody()),
                                   CallBody())},
        HeadCase{"EmptyLineFirst", "\r\n" + CallWith(Length(CallBody()), CallBody())},
        HeadCase{"GetWithAQuery",
                 "GET /wsMetaInfo/mnPrices.asmx?wsdl&x=%41%00 HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"},
        HeadCase{"GetOfHttp10WithoutFields", "GET /status HTTP/1.0\r\n\r\n"}),
    [](const testing::TestParamInfo<HeadCase>& test) { return std::string(test.param.name); });

// A head that arrives a byte at a time, and requests sent together, are
// read as they were meant.
TEST(PlainHead, SentInPiecesOrTogetherIsAnswered) {
    LoopbackQuoteServer server;
    const std::string call = CallWith("X-Client: 1\r\n" + Length(CallBody()), CallBody());
    RawClient client(server.port());
    for (char byte : call) {
        client.Send(std::string(1, byte));
    }
    EXPECT_TRUE(IsQuotesAnswer(client.Read()));
    client.Send(call + call + call);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(IsQuotesAnswer(client.Read())) << i;
    }
}

// ---- Status ----------------------------------------------------------------

// A source whose status line is known, and whose prices are never asked for.
class StatusOnlySource : public gateway::QuoteSource {
public:
    explicit StatusOnlySource(std::string line)
        : m_line(std::move(line)) {}
    std::shared_ptr<const gateway::Snapshot> NextSnapshot(std::int32_t) override {
        throw gateway::NoRatesError("no rates in this test");
    }
    std::string StatusJson() const override { return m_line; }

private:
    std::string m_line;
};

struct StatusCase {
    const char* name;
    std::string line;
};

void PrintTo(const StatusCase& c, std::ostream* os) {
    *os << c.name;
}

class StatusPath : public testing::TestWithParam<StatusCase> {};

TEST_P(StatusPath, AnswersTheSourcesLineAsJson) {
    QuoteServer server(std::make_unique<StatusOnlySource>(GetParam().line),
                       product::kServiceNamespace);
    RawClient client(server.Start("127.0.0.1", 0));
    client.Send(Get(QuoteServer::kStatusPath));
    const auto answer = client.Read();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 200);
    EXPECT_NE(answer->head.find("\r\nContent-Type: application/json\r\n"), std::string::npos)
        << answer->head;
    EXPECT_EQ(answer->body, GetParam().line + "\n");
    // Not a request of the service: the log stays for quote calls.
    EXPECT_TRUE(server.requests().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Sources, StatusPath,
    testing::Values(
        StatusCase{"Reference",
                   R"({"sources":[{"source":"ecb","date":"2026-12-15",)"
                   R"("lastAttempt":"2026-12-16T08:00:00Z","outcome":"ok","outOfDate":false,)"
                   R"("nextAttempt":"2026-12-16T15:00:00Z"},{"source":"nbu","date":null,)"
                   R"("lastAttempt":null,"outcome":null,"outOfDate":false,)"
                   R"("nextAttempt":"2026-12-16T08:00:00Z"}]})"},
        StatusCase{"NeverFetched", R"({"sources":[{"source":"ecb","date":null,)"
                                   R"("lastAttempt":null,"outcome":null}]})"}),
    [](const testing::TestParamInfo<StatusCase>& test) { return std::string(test.param.name); });

// Asked again on the same connection, as a monitor polls.
TEST(StatusPath, OfTheSimulatedFeedNamesItOnAKeptConnection) {
    LoopbackQuoteServer server;
    RawClient client(server.port());
    for (int i = 0; i < 2; ++i) {
        client.Send(Get(QuoteServer::kStatusPath));
        const auto answer = client.Read();
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->body, "{\"sources\":[{\"source\":\"simulated\"}]}\n");
        EXPECT_EQ(answer->head.find("Connection: close"), std::string::npos) << answer->head;
    }
    EXPECT_EQ(server.connectionCount(), 1U);
}

// ---- A socket handed over --------------------------------------------------

// A TCP socket on a free loopback port; listening unless told otherwise.
int LoopbackSocket(bool listening, int* port) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    if (listening) {
        listen(fd, SOMAXCONN);
    }
    socklen_t length = sizeof(address);
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    *port = ntohs(address.sin_port);
    return fd;
}

// The socket is the caller's: stopping leaves it listening, and a client that
// comes meanwhile is answered by the next server on it.
TEST(HandedSocket, IsServedAndKeptListeningAcrossAStop) {
    int port = 0;
    const int fd = LoopbackSocket(true, &port);
    {
        QuoteServer server(1, product::kServiceNamespace);
        EXPECT_EQ(server.StartOnSocket(fd), port);
        EXPECT_EQ(server.port(), port);
        EXPECT_EQ(server.endpointUrl(),
                  "http://127.0.0.1:" + std::to_string(port) + QuoteServer::kServicePath);
        RawClient client(port);
        client.Send(QuotesCall());
        EXPECT_TRUE(IsQuotesAnswer(client.Read()));
        server.Stop();
    }
    RawClient waiting(port);
    waiting.Send(QuotesCall());
    QuoteServer next(1, product::kServiceNamespace);
    EXPECT_EQ(next.StartOnSocket(fd), port);
    EXPECT_TRUE(IsQuotesAnswer(waiting.Read()));
    next.Stop();
    close(fd);
}

// A socket of the server's own goes with it.
TEST(OwnSocket, IsClosedOnStop) {
    QuoteServer server(1, product::kServiceNamespace);
    const int port = server.Start("127.0.0.1", 0);
    server.Stop();
    EXPECT_THROW(RawClient{port}, std::runtime_error);
}

TEST(HandedSocket, ThatDoesNotListenIsRefused) {
    int port = 0;
    const int unbound = LoopbackSocket(false, &port);
    int pipeEnds[2] = {-1, -1};
    ASSERT_EQ(pipe(pipeEnds), 0);
    QuoteServer server(1, product::kServiceNamespace);
    for (const int fd : {unbound, pipeEnds[0], -1}) {
        try {
            server.StartOnSocket(fd);
            ADD_FAILURE() << "descriptor " << fd << " was taken";
        } catch (const std::runtime_error& error) {
            EXPECT_NE(std::string(error.what()).find("not a listening TCP socket"),
                      std::string::npos)
                << error.what();
        }
    }
    close(unbound);
    close(pipeEnds[0]);
    close(pipeEnds[1]);
}

struct ActivationCase {
    const char* name;
    // Whether LISTEN_PID names the server's own process.
    bool ownPid;
    const char* fds;
    bool servesOnTheSocket;
};

void PrintTo(const ActivationCase& c, std::ostream* os) {
    *os << c.name;
}

class SocketActivation : public testing::TestWithParam<ActivationCase> {};

// The program started as a service manager starts it: the listening socket
// at descriptor 3 and the variables naming its process (or another one).
// Its standard output comes back through *output and, when asked for, its
// standard error through *errors; otherwise that goes to errorTarget, or
// to /dev/null.
pid_t StartActivated(int listener, bool ownPid, const char* fds,
                     const std::vector<std::string>& options, int* output, int* errors = nullptr,
                     int errorTarget = -1) {
    int outputPipe[2] = {-1, -1};
    int errorPipe[2] = {-1, -1};
    if (pipe2(outputPipe, O_CLOEXEC) != 0 ||
        (errors != nullptr && pipe2(errorPipe, O_CLOEXEC) != 0)) {
        return -1;
    }
    // Everything the child needs is made before fork: after it only
    // async-signal-safe calls may run.
    std::string fdsVariable = std::string("LISTEN_FDS=") + fds;
    char pidVariable[32] = "LISTEN_PID=1";
    std::vector<std::string> words{QUOTE_SERVER_EXECUTABLE};
    words.insert(words.end(), options.begin(), options.end());
    std::vector<char*> arguments;
    for (std::string& word : words) {
        arguments.push_back(word.data());
    }
    arguments.push_back(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        if (ownPid) {
            // The pid in decimal, written by hand.
            char digits[16];
            int count = 0;
            for (pid_t pid = getpid(); pid > 0; pid /= 10) {
                digits[count++] = static_cast<char>('0' + pid % 10);
            }
            int at = static_cast<int>(std::strlen("LISTEN_PID="));
            while (count > 0) {
                pidVariable[at++] = digits[--count];
            }
            pidVariable[at] = '\0';
        }
        dup2(outputPipe[1], STDOUT_FILENO);
        if (errors != nullptr) {
            dup2(errorPipe[1], STDERR_FILENO);
        } else if (errorTarget >= 0) {
            dup2(errorTarget, STDERR_FILENO);
        } else {
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, STDERR_FILENO);
        }
        dup2(listener, 3);
        char* const environment[] = {pidVariable, fdsVariable.data(), nullptr};
        execve(QUOTE_SERVER_EXECUTABLE, arguments.data(), environment);
        _exit(127);
    }
    close(outputPipe[1]);
    *output = outputPipe[0];
    if (errors != nullptr) {
        close(errorPipe[1]);
        *errors = errorPipe[0];
    }
    return child;
}

// The next line from a descriptor, without its end; what came before the
// end of the file when there is no further line end.
std::string ReadLine(int fd) {
    std::string line;
    char byte = 0;
    while (read(fd, &byte, 1) == 1 && byte != '\n') {
        line += byte;
    }
    return line;
}

// The first line of the program's output: the port it serves.
int ServedPort(int output) {
    const std::string line = ReadLine(output);
    close(output);
    return std::atoi(line.c_str());
}

int ExitStatusOf(pid_t child) {
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST_P(SocketActivation, ServesOnTheInheritedSocketOnlyWhenItIsMeant) {
    const ActivationCase& c = GetParam();
    int port = 0;
    const int listener = LoopbackSocket(true, &port);
    int output = -1;
    const pid_t child = StartActivated(listener, c.ownPid, c.fds, {"--log", "/dev/null"}, &output);
    ASSERT_GT(child, 0);
    close(listener);
    const int served = ServedPort(output);
    if (c.servesOnTheSocket) {
        EXPECT_EQ(served, port);
    } else {
        EXPECT_NE(served, port);
        EXPECT_GT(served, 0);
    }
    if (served > 0) {
        RawClient client(served);
        client.Send(Get(QuoteServer::kStatusPath));
        const auto answer = client.Read();
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, 200);
    }
    kill(child, SIGTERM);
    EXPECT_EQ(ExitStatusOf(child), 0);
}

INSTANTIATE_TEST_SUITE_P(Environments, SocketActivation,
                         testing::Values(ActivationCase{"OwnPid", true, "1", true},
                                         ActivationCase{"OtherPid", false, "1", false},
                                         ActivationCase{"NoDescriptors", true, "0", false}),
                         [](const testing::TestParamInfo<ActivationCase>& test) {
                             return std::string(test.param.name);
                         });

// A restart as the service manager does it: the socket is bound once and
// handed to one run of the program after another. SIGTERM stops the first
// run accepting; it still answers the call in flight, closes its kept-alive
// connection and ends although a client holds a request open; the socket
// stays listening, and the client that came between the runs is answered
// by the second.
TEST(SocketRestart, KeepsTheSocketListeningAndAnswersWhatIsInFlight) {
    int port = 0;
    const int listener = LoopbackSocket(true, &port);
    int output = -1;
    int errors = -1;
    const pid_t first = StartActivated(listener, true, "1", {}, &output, &errors);
    ASSERT_GT(first, 0);
    ASSERT_EQ(ServedPort(output), port);

    RawClient keptAlive(port);
    keptAlive.Send(QuotesCall());
    ASSERT_TRUE(IsQuotesAnswer(keptAlive.Read()));
    // Two calls whose heads the server has read (it asks for their bodies):
    // one will send its body after SIGTERM, the other never.
    const std::string body = quotes::EncodeMnGetQuotesRequest(product::kServiceNamespace, 1);
    const std::string head = std::string("POST ") + QuoteServer::kServicePath +
                             " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: text/xml\r\n"
                             "SOAPAction: MnGetQuotes\r\nExpect: 100-continue\r\n"
                             "Content-Length: " +
                             std::to_string(body.size()) + "\r\n\r\n";
    RawClient inFlight(port);
    RawClient holding(port);
    for (RawClient* client : {&inFlight, &holding}) {
        client->Send(head);
        const auto goOn = client->Read();
        ASSERT_TRUE(goOn);
        ASSERT_EQ(goOn->status, 100);
    }

    kill(first, SIGTERM);
    std::string line;
    do {
        line = ReadLine(errors);
    } while (!line.empty() && line != "quote-server: stopping");
    ASSERT_EQ(line, "quote-server: stopping");
    inFlight.Send(body);
    const auto answer = inFlight.Read();
    EXPECT_TRUE(IsQuotesAnswer(answer));
    ASSERT_TRUE(answer);
    EXPECT_NE(answer->head.find("Connection: close"), std::string::npos) << answer->head;
    EXPECT_TRUE(keptAlive.WaitForClose());
    EXPECT_EQ(ExitStatusOf(first), 0);
    close(errors);

    RawClient between(port);
    between.Send(QuotesCall());
    const pid_t second = StartActivated(listener, true, "1", {}, &output);
    ASSERT_GT(second, 0);
    EXPECT_EQ(ServedPort(output), port);
    EXPECT_TRUE(IsQuotesAnswer(between.Read()));
    kill(second, SIGTERM);
    EXPECT_EQ(ExitStatusOf(second), 0);
    close(listener);
}

// Standard error is a pipe that nobody reads, full before the program starts,
// and it is also the access log: every call is still answered, and SIGTERM
// still ends the program.
TEST(StuckLogReader, HoldsUpNoAnswerAndNoStop) {
    int port = 0;
    const int listener = LoopbackSocket(true, &port);
    int stuck[2] = {-1, -1};
    ASSERT_EQ(pipe2(stuck, O_CLOEXEC | O_NONBLOCK), 0);
    const std::string block(4096, '.');
    while (write(stuck[1], block.data(), block.size()) > 0) {
    }
    // As stderr is: a write waits for room.
    fcntl(stuck[1], F_SETFL, fcntl(stuck[1], F_GETFL) & ~O_NONBLOCK);
    int output = -1;
    const pid_t child = StartActivated(listener, true, "1", {"--access-log", "/dev/stderr"},
                                       &output, nullptr, stuck[1]);
    ASSERT_GT(child, 0);
    ASSERT_EQ(ServedPort(output), port);
    // Far more lines than the pipe and the log's queue hold.
    constexpr int kCalls = 3000;
    RawClient client(port);
    for (int i = 0; i < kCalls; ++i) {
        client.Send(QuotesCall());
        ASSERT_TRUE(IsQuotesAnswer(client.Read())) << "call " << i;
    }
    client.Send(Get(QuoteServer::kStatusPath));
    const auto status = client.Read();
    ASSERT_TRUE(status);
    EXPECT_EQ(status->status, 200);
    kill(child, SIGTERM);
    EXPECT_EQ(ExitStatusOf(child), 0);
    close(stuck[0]);
    close(stuck[1]);
    close(listener);
}

// Every connection is a descriptor: the program takes all the open files the
// system lets it have.
TEST(OpenFileLimit, IsRaisedToTheHardLimit) {
    rlimit files{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &files), 0);
    constexpr rlim_t kLowSoftLimit = 256;
    if (files.rlim_max <= kLowSoftLimit) {
        GTEST_SKIP() << "the hard limit leaves nothing to raise";
    }
    int output[2] = {-1, -1};
    ASSERT_EQ(pipe2(output, O_CLOEXEC), 0);
    const rlimit lowered{kLowSoftLimit, files.rlim_max};
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        setrlimit(RLIMIT_NOFILE, &lowered);
        dup2(output[1], STDOUT_FILENO);
        execl(QUOTE_SERVER_EXECUTABLE, QUOTE_SERVER_EXECUTABLE, "--log", "/dev/null", nullptr);
        _exit(127);
    }
    close(output[1]);
    char byte = 0;
    while (read(output[0], &byte, 1) == 1 && byte != '\n') {
    }
    close(output[0]);
    rlimit raised{};
    EXPECT_EQ(prlimit(child, RLIMIT_NOFILE, nullptr, &raised), 0);
    EXPECT_EQ(raised.rlim_cur, files.rlim_max);
    kill(child, SIGTERM);
    waitpid(child, nullptr, 0);
}

// ---- The log ---------------------------------------------------------------

struct EscapeCase {
    const char* name;
    std::string text;
    std::string logged;
};

void PrintTo(const EscapeCase& c, std::ostream* os) {
    *os << c.name;
}

class LogEscape : public testing::TestWithParam<EscapeCase> {};

TEST_P(LogEscape, MakesEveryControlVisible) {
    EXPECT_EQ(gateway::EscapeForLog(GetParam().text), GetParam().logged);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, LogEscape,
    testing::Values(EscapeCase{"Plain", "urn:quotes#MnGetQuotes", "urn:quotes#MnGetQuotes"},
                    EscapeCase{"Escape", "\x1b[2J\x1b]0;owned\x07", "\\x1b[2J\\x1b]0;owned\\x07"},
                    EscapeCase{"LineEnds", "a\r\nGET / 200\n", "a\\x0d\\x0aGET / 200\\x0a"},
                    EscapeCase{"Nul", std::string("a\0b", 3), "a\\x00b"},
                    EscapeCase{"Tab", "a\tb", "a\\x09b"}, EscapeCase{"Delete", "a\x7f", "a\\x7f"},
                    EscapeCase{"Backslash", "\\x1b", "\\\\x1b"},
                    // C1 controls as UTF-8 (U+009B is CSI, U+0085 NEL)...
                    EscapeCase{"C1",
                               "\xc2\x9b"
                               "31m\xc2\x85",
                               "\\u009b31m\\u0085"},
                    // ...and as lone bytes, which are no UTF-8.
                    EscapeCase{"LoneBytes", "\x9b\xff\xc3", "\\x9b\\xff\\xc3"},
                    EscapeCase{"Overlong", "\xc0\xaf", "\\xc0\\xaf"},
                    EscapeCase{"Surrogate", "\xed\xa0\x80", "\\xed\\xa0\\x80"},
                    EscapeCase{"RightToLeftOverride",
                               "abc\xe2\x80\xae"
                               "cba",
                               "abc\\u202ecba"},
                    EscapeCase{"Embeddings", "\xe2\x80\xaa\xe2\x80\xab\xe2\x80\xac\xe2\x80\xad",
                               "\\u202a\\u202b\\u202c\\u202d"},
                    EscapeCase{"Isolates", "\xe2\x81\xa6\xe2\x81\xa7\xe2\x81\xa8\xe2\x81\xa9",
                               "\\u2066\\u2067\\u2068\\u2069"},
                    EscapeCase{"Marks", "\xe2\x80\x8e\xe2\x80\x8f\xd8\x9c",
                               "\\u200e\\u200f\\u061c"},
                    EscapeCase{"Separators", "\xe2\x80\xa8\xe2\x80\xa9", "\\u2028\\u2029"},
                    EscapeCase{"OtherUnicode", "Z\xc3\xbcrich \xe2\x82\xac \xf0\x9f\x92\xb1",
                               "Z\xc3\xbcrich \xe2\x82\xac \xf0\x9f\x92\xb1"}),
    [](const testing::TestParamInfo<EscapeCase>& test) { return std::string(test.param.name); });

// What a client sends in its request line and head reaches the log escaped.
TEST(LogEscape, OfARequestLeavesNoControlInTheLine) {
    QuoteServer server(1, product::kServiceNamespace);
    testsupport::CollectedLog log;
    server.SetAccessLog(&log);
    const int port = server.Start("127.0.0.1", 0);
    RawClient client(port);
    client.Send(QuotesCall("urn:a\xe2\x80\xae"
                           "x"));
    const auto answer = client.Read();
    ASSERT_TRUE(answer);
    // A terminal's escape in a field is refused before it is read.
    RawClient escaping(port);
    escaping.Send(QuotesCall("urn:a\x1b[31m"));
    const auto refused = escaping.Read();
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 400);
    server.Stop();
    const std::string lines = log.str();
    ASSERT_FALSE(lines.empty()) << "status " << answer->status;
    const std::string line = lines.substr(0, lines.find('\n') + 1);
    EXPECT_NE(line.find("SOAPAction urn:a\\u202ex "), std::string::npos) << line;
    EXPECT_EQ(lines.find('\x1b'), std::string::npos);
    EXPECT_EQ(lines.find("\xe2\x80\xae"), std::string::npos);
    // The one line end of each request is the log's own.
    EXPECT_EQ(line.find('\n'), line.size() - 1);
    // The request log in memory keeps what was sent.
    ASSERT_EQ(server.requests().size(), 2U);
    EXPECT_EQ(server.requests()[0].soapAction, "urn:a\xe2\x80\xae"
                                               "x");
}

} // namespace
