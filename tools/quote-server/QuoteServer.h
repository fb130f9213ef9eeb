#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "tools/quote-server/QuoteSource.h"
#include "tools/quote-server/SoapResponseWriter.h"

namespace httplib {
class Server;
class ContentReader;
struct Request;
struct Response;
} // namespace httplib

namespace quoteserver {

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
    // Wait this long before answering.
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
    // A larger request body is refused with 413 and not kept.
    std::size_t maxBodySize = std::size_t{1} << 20;
    // The request log keeps the latest requests, at most this many...
    std::size_t maxLoggedRequests = 1000;
    // ...and at most this many body bytes between them.
    std::size_t maxLoggedBodyBytes = std::size_t{16} << 20;
};

// Whether a listen address is on the loopback network (127.0.0.0/8, ::1,
// "localhost"). Any other address, or a name, may be reachable from elsewhere.
bool IsLoopbackAddress(const std::string& host);

// The local quote feed over HTTP: POST of SOAP calls to the service path,
// GET of its WSDL with "?wsdl". Serves on a background thread.
class QuoteServer {
public:
    static constexpr const char* kServicePath = "/wsMetaInfo/mnPrices.asmx";

    // Serves the simulated feed walked from this seed.
    QuoteServer(std::uint64_t seed, std::string serviceNamespace);
    QuoteServer(std::unique_ptr<QuoteSource> source, std::string serviceNamespace);
    ~QuoteServer();
    QuoteServer(const QuoteServer&) = delete;
    QuoteServer& operator=(const QuoteServer&) = delete;

    // Listens on host:port (port 0 picks a free one) and returns the port.
    // Throws std::runtime_error when the address cannot be bound.
    int Start(const std::string& host, int port);
    // Stops listening and closes every connection; the port then refuses.
    void Stop();

    int port() const { return m_port; }
    std::string endpointUrl() const;

    void SetFaults(const ServerFaults& faults);
    // The body limit applies from the next Start(); the log limits at once.
    void SetLimits(const ServerLimits& limits);
    // One line per request goes here when set (not owned; null for none).
    void SetLogStream(std::ostream* log);

    // The latest requests, oldest first, within the log limits.
    std::vector<LoggedRequest> requests() const;
    // TCP connections accepted since construction.
    std::size_t connectionCount() const { return m_connections; }

private:
    void HandlePost(const httplib::Request& request, httplib::Response& response,
                    const httplib::ContentReader& reader);
    void Answer(const httplib::Request& request, const std::string& body,
                httplib::Response& response, LoggedRequest& logged, const ServerFaults& faults);
    bool Delay(std::chrono::milliseconds delay);
    void Log(const LoggedRequest& logged);
    void Keep(LoggedRequest logged);
    // Drops the oldest requests until the log is within its limits; the
    // caller holds m_mutex.
    void TrimLog();

    mutable std::mutex m_mutex;
    std::condition_variable m_stopping;
    bool m_stopRequested = false;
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
    std::unique_ptr<httplib::Server> m_server;
    std::thread m_thread;
};

} // namespace quoteserver
