/*
 * Joins a price source, the SOAP answer, the routes and the HTTP layer into one server. Both ways
 * to start first stop what runs, then meet in Serve, which records the address. One mutex guards
 * that address and the HTTP limits.
 */
#include "gateway/QuoteServer.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <stdexcept>
#include <utility>

#include "gateway/QuoteFeed.h"

namespace gateway {

QuoteServer::QuoteServer(std::uint64_t seed, std::string serviceNamespace)
    : QuoteServer(std::make_unique<SimulatedSource>(seed), std::move(serviceNamespace)) {}

// The routes get a function rather than a URL, since host and port are known only once Serve has
// run.
QuoteServer::QuoteServer(std::unique_ptr<QuoteSource> source, std::string serviceNamespace)
    : m_source(std::move(source))
    , m_writer(std::move(serviceNamespace))
    , m_answer(m_source, m_writer)
#ifdef CC_GATEWAY_TEST_SWITCHES
    , m_faults(m_answer)
#endif
    , m_routes(
          m_source, m_writer, [this] { return endpointUrl(); }, m_log, m_answer)
    , m_http(m_routes) {
    SetLimits(ServerLimits{});
}

QuoteServer::~QuoteServer() {
    Stop();
}

int QuoteServer::Start(const std::string& host, int port) {
    // Stopping first frees the server's own port, so that a restart on it can bind; if Listen
    // throws, the server stays stopped.
    Stop();
    return Serve(Listen(host, port), true, host);
}

int QuoteServer::StartOnSocket(int fd) {
    Stop();
    const sockaddr_storage address = ListeningAddress(fd);
    // Keeps the socket out of programs this process may exec, with its other descriptor flags
    // unchanged.
    fcntl(fd, F_SETFD, fcntl(fd, F_GETFD) | FD_CLOEXEC);
    const int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
    return Serve(fd, false, SocketAddressText(address));
}

int QuoteServer::Serve(int listenFd, bool owned, std::string host) {
    const int port = m_http.Start(listenFd, owned);
    std::lock_guard lock(m_mutex);
    m_host = std::move(host);
    m_port = port;
    return port;
}

void QuoteServer::Stop() {
    m_http.Stop();
}

int QuoteServer::port() const {
    std::lock_guard lock(m_mutex);
    return m_port;
}

std::string QuoteServer::endpointUrl() const {
    std::lock_guard lock(m_mutex);
    // Reads m_port directly, as port() would lock the same mutex again.
    return "http://" + m_host + ":" + std::to_string(m_port) + kServicePath;
}

#ifdef CC_GATEWAY_TEST_SWITCHES
void QuoteServer::SetFaults(const ServerFaults& faults) {
    // Set before the path changes, so that the first call through the switches finds them.
    m_faults.Set(faults);
    m_routes.SetAnswerPath(m_faults);
}

std::vector<LoggedRequest> QuoteServer::requests() const {
    return m_log.requests();
}
#endif

void QuoteServer::SetLimits(const ServerLimits& limits) {
    std::lock_guard lock(m_mutex);
    // The thread count in m_httpLimits is left alone, so this and SetThreads can be called in
    // either order.
    m_httpLimits.maxBodySize = limits.maxBodySize;
    m_httpLimits.idleTimeout = limits.idleTimeout;
    m_httpLimits.drainTime = limits.drainTime;
    m_httpLimits.guard.requestDeadline = limits.requestDeadline;
    m_httpLimits.guard.connectionsPerClient = limits.maxConnectionsPerClient;
    m_httpLimits.guard.limitLoopbackClients = limits.limitLoopbackClients;
    m_http.SetLimits(m_httpLimits);
#ifdef CC_GATEWAY_TEST_SWITCHES
    m_log.SetLimits(limits.maxLoggedRequests, limits.maxLoggedBodyBytes);
#endif
}

void QuoteServer::SetThreads(unsigned threads) {
    std::lock_guard lock(m_mutex);
    m_httpLimits.threads = threads;
    m_http.SetLimits(m_httpLimits);
}

void QuoteServer::SetAccessLog(LogSink* log) {
    m_log.SetAccessLog(log);
}

} // namespace gateway
