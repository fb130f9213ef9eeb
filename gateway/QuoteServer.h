#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#ifdef CC_GATEWAY_TEST_SWITCHES
#include "gateway/FaultSwitches.h"
#endif
#include "gateway/HttpLayer.h"
#include "gateway/LogSink.h"
#include "gateway/QuoteSource.h"
#include "gateway/RequestLog.h"
#include "gateway/Routes.h"
#include "gateway/SoapAnswer.h"
#include "gateway/SoapResponseWriter.h"
#include "gateway/Sockets.h"

namespace gateway {

// What the server holds on to, so that no client can make it use memory
// without end.
struct ServerLimits {
    // A larger request body is refused with 413 and not kept; a chunked one,
    // whose size is not announced, is dropped as it comes and refused when
    // it ends, or ends its connection when it goes on for megabytes more.
    // The largest call a client sends, MnGetQuotesByInstrument with its
    // namespaces, is about 600 bytes; 8 KiB leaves room for a toolkit's
    // SOAP header (addressing, a security token) and holds any body, of any
    // shape, to under a millisecond of reading.
    std::size_t maxBodySize = std::size_t{8} << 10;
    // The test build's request log keeps the latest requests, at most this
    // many...
    std::size_t maxLoggedRequests = 1000;
    // ...and at most this many body bytes between them.
    std::size_t maxLoggedBodyBytes = std::size_t{16} << 20;
    // A connection on which nothing moves for this long is closed, whether
    // it waits between calls or sends its request slowly (whole seconds, at
    // least one).
    std::chrono::seconds idleTimeout{60};
    // On Stop(), how long the requests in flight have to finish.
    std::chrono::milliseconds drainTime{3000};
    // A request's head and body, from its first byte, must be in within
    // this, or its connection ends: a slow sender holds a connection for no
    // longer whatever it trickles. A real call arrives in one packet.
    std::chrono::milliseconds requestDeadline = std::chrono::seconds(10);
    // One client address may hold this many connections, so that one host
    // cannot fill the server's; a window holds one.
    unsigned maxConnectionsPerClient = 128;
    // Whether loopback clients are held to it: they are this machine's own
    // programs, the window and a proxy in front of several gateways.
    bool limitLoopbackClients = false;
};

// The local quote feed over HTTP: the HTTP layer, the routes, the SOAP answer
// and the request log put together, on a listening socket of its own or one
// handed over.
class QuoteServer {
public:
    static constexpr const char* kServicePath = gateway::kServicePath;
    static constexpr const char* kStatusPath = gateway::kStatusPath;

    // Serves the simulated feed walked from this seed.
    QuoteServer(std::uint64_t seed, std::string serviceNamespace);
    QuoteServer(std::unique_ptr<QuoteSource> source, std::string serviceNamespace);
    ~QuoteServer();
    QuoteServer(const QuoteServer&) = delete;
    QuoteServer& operator=(const QuoteServer&) = delete;

    // Listens on host:port (port 0 picks a free one) and returns the port.
    // Throws ListenError, with the system's reason, when the address cannot
    // be bound.
    int Start(const std::string& host, int port);
    // Serves on a socket already bound and listening, such as one handed
    // over by the service manager, and returns its port. The socket stays
    // the caller's: Stop() leaves it open and listening, so that the next
    // server on it answers the clients that queued meanwhile. Throws
    // std::runtime_error when the descriptor is not a listening TCP socket.
    int StartOnSocket(int fd);
    // Stops accepting, answers the requests in flight (within the drain
    // time), then closes every connection; a socket of the server's own is
    // closed and its port then refuses.
    void Stop();

    int port() const;
    std::string endpointUrl() const;

#ifdef CC_GATEWAY_TEST_SWITCHES
    // From the next call on, the calls are answered through the switches.
    void SetFaults(const ServerFaults& faults);
    // The latest requests, oldest first, within the log limits.
    std::vector<LoggedRequest> requests() const;
#endif
    // The body limit applies to requests that start afterwards, the idle
    // time-out from the next Start(), the log limits at once.
    void SetLimits(const ServerLimits& limits);
    // GET /history answers from this history from the next request on (not
    // owned; null: none, the path is not found).
    void SetHistory(const RatesHistory* history) {
        m_routes.SetHistory(history);
    }
    // One line per call goes here when set (not owned; null, the default,
    // for none).
    void SetAccessLog(LogSink* log);
    // Serving threads from the next Start(); 0 for one per core, from 2 to 4.
    void SetThreads(unsigned threads);
    // TCP connections accepted since construction.
    std::size_t connectionCount() const {
        return m_http.connectionCount();
    }

private:
    int Serve(int listenFd, bool owned, std::string host);

    SharedSource m_source;
    SoapResponseWriter m_writer;
    RequestLog m_log;
    SoapAnswer m_answer;
#ifdef CC_GATEWAY_TEST_SWITCHES
    FaultSwitches m_faults;
#endif
    Routes m_routes;

    mutable std::mutex m_mutex;
    HttpLimits m_httpLimits;
    std::string m_host;
    int m_port = 0;

    // Last, so that it stops first.
    HttpLayer m_http;
};

} // namespace gateway
