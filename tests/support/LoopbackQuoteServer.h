#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gateway/QuoteServer.h"

namespace testsupport {

// The local quote server, run in-process on a free loopback port for the
// lifetime of the object. Declare it before the clients that talk to it, so
// their connections close first.
class LoopbackQuoteServer {
public:
    static constexpr std::uint64_t kDefaultSeed = 1;

    explicit LoopbackQuoteServer(const gateway::ServerFaults& faults = {},
                                 std::uint64_t seed = kDefaultSeed);

    // The service endpoint, e.g. http://127.0.0.1:41234/wsMetaInfo/mnPrices.asmx.
    std::string url() const;
    // http://127.0.0.1:PORT, for use as a proxy address.
    std::string origin() const;
    int port() const { return m_port; }

    void SetFaults(const gateway::ServerFaults& faults);
    // The log limits apply at once, the body limit from the next Restart().
    void SetLimits(const gateway::ServerLimits& limits);
    std::vector<gateway::LoggedRequest> requests() const;
    std::size_t connectionCount() const;

    // Stops listening: connections to the port are refused until Restart().
    void Stop();
    void Restart();

private:
    static constexpr const char* kLoopback = "127.0.0.1";

    gateway::QuoteServer m_server;
    int m_port = 0;
};

} // namespace testsupport
