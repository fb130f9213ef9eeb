#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <sys/socket.h>
#include <thread>

namespace gateway {

// What a connection may hold: a deadline for each request's head and body,
// counted from its first byte whatever it trickles, and a number of
// connections per client address.
struct GuardLimits {
    // Zero for none.
    std::chrono::milliseconds requestDeadline{0};
    // Zero for none.
    unsigned connectionsPerClient = 0;
    // Loopback clients are this machine's own programs (the window, a proxy
    // in front of several gateways); they are counted only when this is set.
    bool limitLoopbackClients = false;
};

// Keeps the connections of one server to their limits. A connection whose
// request is not in by its deadline is shut down under the library, which
// then closes it as it would any connection its client ended; idle time
// between requests is left to the library's own time-out.
class ConnectionGuard {
public:
    // What the guard keeps of one connection.
    struct Connection;

    ConnectionGuard();
    ~ConnectionGuard();
    ConnectionGuard(const ConnectionGuard&) = delete;
    ConnectionGuard& operator=(const ConnectionGuard&) = delete;

    // From the next Start() on.
    void SetLimits(const GuardLimits& limits);
    void Start();
    // Forgets every connection.
    void Stop();

    // Whether a client at this address may open one more connection.
    bool MayConnect(const sockaddr* address) const;
    // A connection opened on this socket: its first request starts now.
    Connection* Opened(int fd, const sockaddr* address);
    // Before the library closes its socket.
    void Closed(Connection* connection);
    // The request has been read whole: its deadline no longer applies.
    static void RequestRead(Connection* connection);
    // The answer has gone: the next request starts with the next byte.
    static void RequestDone(Connection* connection);

private:
    void Watch();

    GuardLimits m_limits;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_stopping = true;
    std::map<Connection*, std::unique_ptr<Connection>> m_connections;
    std::map<std::string, unsigned> m_perClient;
    std::thread m_watcher;
};

} // namespace gateway
