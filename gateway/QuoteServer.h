#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "gateway/QuoteSource.h"
#include "gateway/SoapResponseWriter.h"

struct MHD_Daemon;
struct MHD_Connection;

namespace gateway {

// Switches for the faults that tests provoke. The defaults serve normally.
struct ServerFaults {
    // Answer every POST with this HTTP status and a short HTML page (0: off).
    int statusCode = 0;
    // Content-Type of SOAP answers; empty means "text/xml; charset=utf-8".
    std::string contentType;
    // Answer with a SOAP Server fault (status 500) carrying this string.
    std::string soapFault;
    bool emptyArray = false;
    EncodingOptions encoding;
    // Wait this long before answering (the connection waits, no thread does).
    std::chrono::milliseconds delay{0};
    // Send the head and half the body, then close the connection.
    bool dropConnection = false;
    // Answer every call with this body instead (status 200), for decoding errors.
    std::string bodyOverride;
    // "user:password": answer 401 until Basic credentials match.
    std::string basicAuth;
    // "user:password": answer 407 (as a proxy) until Proxy-Authorization matches.
    std::string proxyAuth;
};

// What the server saw of one request.
struct LoggedRequest {
    std::string method;
    std::string target;
    std::string soapAction;
    std::string contentType;
    std::string userAgent;
    std::string authorization;
    std::string proxyAuthorization;
    std::string body;
    std::string operation;
    int remotePort = 0;
    int status = 0;
    bool hasExpect = false;
    bool hasContentLength = false;
};

// What the server holds on to, so that no client can make it use memory
// without end.
struct ServerLimits {
    // A larger request body is refused with 413 and not kept; a chunked one,
    // whose size is not announced, is dropped as it comes and refused when
    // it ends, or ends its connection when it goes on for megabytes more.
    std::size_t maxBodySize = std::size_t{1} << 20;
    // The request log keeps the latest requests, at most this many...
    std::size_t maxLoggedRequests = 1000;
    // ...and at most this many body bytes between them.
    std::size_t maxLoggedBodyBytes = std::size_t{16} << 20;
    // A connection on which nothing moves for this long is closed, whether
    // it waits between calls or sends its request slowly (whole seconds, at
    // least one).
    std::chrono::seconds idleTimeout{60};
};

// The text with everything a terminal or an editor could act on made
// visible: C0 controls, DEL and bytes that are no UTF-8 as \xhh; C1 controls,
// bidirectional controls and line or paragraph separators as \uhhhh; a
// backslash doubled. What a client sends goes through this before it is logged.
std::string EscapeForLog(std::string_view text);

// Whether a listen address is on the loopback network (127.0.0.0/8, ::1,
// "localhost"). Any other address, or a name, may be reachable from elsewhere.
bool IsLoopbackAddress(const std::string& host);

// The local quote feed over HTTP: POST of SOAP calls to the service path,
// GET of its WSDL with "?wsdl", GET /status for the source's state. A few
// event-driven threads serve every connection, so that thousands of
// kept-alive clients, slow senders or readers and delayed answers hold no
// thread each.
class QuoteServer {
public:
    static constexpr const char* kServicePath = "/wsMetaInfo/mnPrices.asmx";
    static constexpr const char* kStatusPath = "/status";

    // Serves the simulated feed walked from this seed.
    QuoteServer(std::uint64_t seed, std::string serviceNamespace);
    QuoteServer(std::unique_ptr<QuoteSource> source, std::string serviceNamespace);
    ~QuoteServer();
    QuoteServer(const QuoteServer&) = delete;
    QuoteServer& operator=(const QuoteServer&) = delete;

    // Listens on host:port (port 0 picks a free one) and returns the port.
    // Throws std::runtime_error when the address cannot be bound.
    int Start(const std::string& host, int port);
    // Serves on a socket already bound and listening, such as one handed
    // over by the service manager, and returns its port. The server owns the
    // socket from then on: Stop() closes it. Throws std::runtime_error when
    // the descriptor is not a listening TCP socket.
    int StartOnSocket(int fd);
    // Stops listening and closes every connection; the port then refuses.
    void Stop();

    int port() const { return m_port; }
    std::string endpointUrl() const;

    void SetFaults(const ServerFaults& faults);
    // The body limit applies to requests that start afterwards, the idle
    // time-out from the next Start(), the log limits at once.
    void SetLimits(const ServerLimits& limits);
    // One line per request goes here when set (not owned; null for none).
    void SetLogStream(std::ostream* log);

    // The latest requests, oldest first, within the log limits.
    std::vector<LoggedRequest> requests() const;
    // TCP connections accepted since construction.
    std::size_t connectionCount() const { return m_connections; }

private:
    // The MHD callbacks, which reach the members below.
    struct Callbacks;
    // What one request has brought so far.
    struct Exchange;
    // An answer ready to go out.
    struct Reply;

    int StartDaemon(int listenFd);
    void OnHeaders(MHD_Connection* connection, Exchange& exchange);
    // False when the connection must end: the body went on far past the limit.
    bool OnBodyPiece(Exchange& exchange, std::string_view piece);
    // Answers, or suspends the connection to wait out the delay fault.
    void OnComplete(MHD_Connection* connection, Exchange& exchange);
    Reply Answer(Exchange& exchange);
    Reply AnswerGet(MHD_Connection* connection, const Exchange& exchange);
    void Send(MHD_Connection* connection, Exchange& exchange, Reply reply);
    // Suspends the connection until its delay is over, unless stopping;
    // returns whether it did.
    bool Postpone(MHD_Connection* connection, std::chrono::milliseconds delay);
    void ResumeWhenDue();
    void Log(const LoggedRequest& logged);
    void Keep(LoggedRequest logged);
    // Drops the oldest requests until the log is within its limits; the
    // caller holds m_mutex.
    void TrimLog();

    mutable std::mutex m_mutex;
    std::unique_ptr<QuoteSource> m_source;
    SoapResponseWriter m_writer;
    ServerFaults m_faults;
    ServerLimits m_limits;
    std::ostream* m_log = nullptr;
    std::deque<LoggedRequest> m_requests;
    std::size_t m_loggedBodyBytes = 0;
    std::atomic<std::size_t> m_connections{0};
    std::string m_host;
    int m_port = 0;
    MHD_Daemon* m_daemon = nullptr;

    // Connections waiting out a delay, by when they are due. A connection
    // is suspended and resumed under m_waitMutex, so that the resume never
    // comes first.
    std::mutex m_waitMutex;
    std::condition_variable m_waitChanged;
    std::multimap<std::chrono::steady_clock::time_point, MHD_Connection*> m_waiting;
    bool m_stopping = false;
    std::thread m_waitThread;
};

} // namespace gateway
