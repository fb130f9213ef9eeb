#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

// A loopback HTTP proxy that asks for a login (Basic, realm "tunnel proxy")
// until a request brings the expected one, then carries that request to its
// upstream port on loopback: a CONNECT opens a tunnel there, any other request
// is relayed there as it came. Whatever host a request names, only the
// upstream port is reached, so nothing leaves the machine.
class TunnelProxy {
public:
    static constexpr const char* kRealm = "tunnel proxy";

    struct Request {
        std::string method;
        std::string target;
        std::string proxyAuthorization;
    };

    // userAndPassword: "user:password".
    TunnelProxy(const std::string& userAndPassword, int upstreamPort);
    ~TunnelProxy();
    TunnelProxy(const TunnelProxy&) = delete;
    TunnelProxy& operator=(const TunnelProxy&) = delete;

    // http://127.0.0.1:PORT, for use as a proxy address.
    std::string origin() const;
    std::vector<Request> requests() const;

private:
    void Serve();
    void ServeConnection(int client);
    void Relay(int client, int upstream) const;

    std::string m_expected;
    int m_upstreamPort;
    std::atomic<bool> m_stopping{false};
    int m_listener = -1;
    int m_port = 0;
    mutable std::mutex m_mutex;
    std::vector<Request> m_requests;
    std::vector<std::thread> m_connections;
    std::thread m_thread;
};

} // namespace testsupport
