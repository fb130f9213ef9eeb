/*
 * Runs the quote server inside the test process and builds the addresses clients need from the
 * port it was given.
 */
#include "tests/support/LoopbackQuoteServer.h"

#include "BuildSettings.h"

namespace testsupport {

LoopbackQuoteServer::LoopbackQuoteServer(const gateway::ServerFaults& faults, std::uint64_t seed)
    : m_server(seed, product::kServiceNamespace) {
    // Set before the start, so that the very first connection already meets the faults.
    m_server.SetFaults(faults);
    // Port 0 lets the system pick a free one.
    m_port = m_server.Start(kLoopback, 0);
}

std::string LoopbackQuoteServer::url() const {
    return origin() + gateway::QuoteServer::kServicePath;
}

std::string LoopbackQuoteServer::origin() const {
    return std::string("http://") + kLoopback + ":" + std::to_string(m_port);
}

void LoopbackQuoteServer::SetFaults(const gateway::ServerFaults& faults) {
    m_server.SetFaults(faults);
}

void LoopbackQuoteServer::SetLimits(const gateway::ServerLimits& limits) {
    m_server.SetLimits(limits);
}

std::vector<gateway::LoggedRequest> LoopbackQuoteServer::requests() const {
    return m_server.requests();
}

std::size_t LoopbackQuoteServer::connectionCount() const {
    return m_server.connectionCount();
}

void LoopbackQuoteServer::Stop() {
    m_server.Stop();
}

void LoopbackQuoteServer::Restart() {
    // Takes the earlier port again, so addresses handed out before Stop() still hold.
    m_server.Start(kLoopback, m_port);
}

} // namespace testsupport
