/*
 * Limits how long a client may take to send a request and how many connections one address may
 * hold. MayConnect() reads the count that Opened() raises and Closed() lowers, while RequestRead()
 * and RequestDone() move a connection's phase from Receiving to Answering to Idle. Watch(), on its
 * own thread, turns Idle back to Receiving when more bytes arrive and cuts what stays in Receiving
 * too long. The mutex covers the maps and limits; the phase is atomic because the two request
 * calls change it without the lock.
 */
#include "gateway/ConnectionGuard.h"

#include <algorithm>
#include <cstring>
#include <linux/tcp.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace gateway {

namespace {

using Clock = std::chrono::steady_clock;

// How often the watcher looks, at most: a deadline is met within this much
// more, and each look costs a system call per kept-alive connection.
constexpr std::chrono::milliseconds kLongestLook{1000};

enum class Phase : int { Receiving, Answering, Idle, Cut };

// The client's address without its port, as the key of its count.
std::string ClientKey(const sockaddr* address) {
    if (address == nullptr) {
        return {};
    }
    if (address->sa_family == AF_INET) {
        sockaddr_in in{};
        std::memcpy(&in, address, sizeof(in));
        return std::string(reinterpret_cast<const char*>(&in.sin_addr), sizeof(in.sin_addr));
    }
    if (address->sa_family == AF_INET6) {
        sockaddr_in6 in6{};
        std::memcpy(&in6, address, sizeof(in6));
        return std::string(reinterpret_cast<const char*>(&in6.sin6_addr), sizeof(in6.sin6_addr));
    }
    // Addresses of other families, like a null one, all share one key and so one count.
    return {};
}

bool IsLoopback(const sockaddr* address) {
    if (address == nullptr) {
        return false;
    }
    if (address->sa_family == AF_INET) {
        sockaddr_in in{};
        std::memcpy(&in, address, sizeof(in));
        // The first byte decides, so the whole 127 block counts: 0x7F000001 in host order, shifted
        // right by 24 bits, is 0x7F, or 127.
        return (ntohl(in.sin_addr.s_addr) >> 24) == 127;
    }
    if (address->sa_family == AF_INET6) {
        sockaddr_in6 in6{};
        std::memcpy(&in6, address, sizeof(in6));
        if (IN6_IS_ADDR_LOOPBACK(&in6.sin6_addr)) {
            return true;
        }
        return IN6_IS_ADDR_V4MAPPED(&in6.sin6_addr) && in6.sin6_addr.s6_addr[12] == 127;
    }
    return false;
}

// Bytes the kernel has taken in on the socket: whether a client has started
// its next request, without taking them from the library.
std::uint64_t BytesReceived(int fd) {
    tcp_info info{};
    socklen_t length = sizeof(info);
    // The kernel sets length to what it filled in, so one whose tcp_info ends before this field
    // gives 0, as a failed call does. Zero at both readings compares equal, and the connection
    // then stays Idle.
    if (getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &length) != 0 ||
        length < offsetof(tcp_info, tcpi_bytes_received) + sizeof(info.tcpi_bytes_received)) {
        return 0;
    }
    return info.tcpi_bytes_received;
}

std::int64_t Ticks(Clock::time_point when) {
    return when.time_since_epoch().count();
}

} // namespace

struct ConnectionGuard::Connection {
    int fd = -1;
    std::string client;
    // Whether Opened() raised the client's count: Closed() lowers it only then, even if the limits
    // have changed in between.
    bool counted = false;
    std::atomic<Phase> phase{Phase::Receiving};
    // When the request being received started.
    std::atomic<std::int64_t> since{0};
    // The socket's bytes when the last answer had gone.
    std::atomic<std::uint64_t> bytesAtIdle{0};
};

ConnectionGuard::ConnectionGuard() = default;

ConnectionGuard::~ConnectionGuard() {
    Stop();
}

void ConnectionGuard::SetLimits(const GuardLimits& limits) {
    std::lock_guard lock(m_mutex);
    m_limits = limits;
}

void ConnectionGuard::Start() {
    // Joins a watcher still running, since assigning to a joinable std::thread ends the program.
    // It comes before the lock because Stop() takes the same mutex.
    Stop();
    std::lock_guard lock(m_mutex);
    m_stopping = false;
    if (m_limits.requestDeadline.count() > 0) {
        m_watcher = std::thread([this] { Watch(); });
    }
}

// Destroys the Connection objects, so pointers from Opened() must not reach RequestRead() or
// RequestDone() afterwards; Closed() merely looks its pointer up in the map.
void ConnectionGuard::Stop() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
    // The mutex is free again here, because Watch() needs it to leave its wait and see m_stopping.
    if (m_watcher.joinable()) {
        m_watcher.join();
    }
    std::lock_guard lock(m_mutex);
    m_connections.clear();
    m_perClient.clear();
}

bool ConnectionGuard::MayConnect(const sockaddr* address) const {
    std::lock_guard lock(m_mutex);
    if (m_limits.connectionsPerClient == 0 ||
        (!m_limits.limitLoopbackClients && IsLoopback(address))) {
        return true;
    }
    const auto found = m_perClient.find(ClientKey(address));
    return found == m_perClient.end() || found->second < m_limits.connectionsPerClient;
}

ConnectionGuard::Connection* ConnectionGuard::Opened(int fd, const sockaddr* address) {
    auto connection = std::make_unique<Connection>();
    connection->fd = fd;
    connection->since = Ticks(Clock::now());
    Connection* kept = connection.get();
    std::lock_guard lock(m_mutex);
    if (m_limits.connectionsPerClient != 0 &&
        (m_limits.limitLoopbackClients || !IsLoopback(address))) {
        connection->client = ClientKey(address);
        connection->counted = true;
        ++m_perClient[connection->client];
    }
    m_connections.emplace(kept, std::move(connection));
    return kept;
}

void ConnectionGuard::Closed(Connection* connection) {
    std::lock_guard lock(m_mutex);
    const auto found = m_connections.find(connection);
    if (found == m_connections.end()) {
        return;
    }
    if (found->second->counted) {
        const auto client = m_perClient.find(found->second->client);
        if (client != m_perClient.end() && --client->second == 0) {
            m_perClient.erase(client);
        }
    }
    m_connections.erase(found);
}

void ConnectionGuard::RequestRead(Connection* connection) {
    if (connection != nullptr && connection->phase != Phase::Cut) {
        connection->phase = Phase::Answering;
    }
}

void ConnectionGuard::RequestDone(Connection* connection) {
    if (connection == nullptr || connection->phase == Phase::Cut) {
        return;
    }
    // Stored before the phase turns Idle, so that a watcher seeing Idle compares with this
    // answer's count and not an earlier one.
    connection->bytesAtIdle = BytesReceived(connection->fd);
    connection->phase = Phase::Idle;
}

void ConnectionGuard::Watch() {
    std::unique_lock lock(m_mutex);
    const auto deadline = m_limits.requestDeadline;
    // A quarter of the deadline, kept between 1 ms and kLongestLook: 2 s gives a look every 500
    // ms, 30 s one every 1000 ms, and 3 ms, whose quarter rounds down to 0, one every 1 ms.
    const auto look = std::min(kLongestLook, std::max(deadline / 4, std::chrono::milliseconds(1)));
    while (!m_stopping) {
        m_changed.wait_for(lock, look);
        const auto now = Clock::now();
        for (auto& [key, connection] : m_connections) {
            const Phase phase = connection->phase;
            if (phase == Phase::Idle && BytesReceived(connection->fd) != connection->bytesAtIdle) {
                // The next request has begun, within the last look.
                connection->since = Ticks(now);
                Phase expected = Phase::Idle;
                connection->phase.compare_exchange_strong(expected, Phase::Receiving);
            } else if (phase == Phase::Receiving &&
                       now - Clock::time_point(Clock::duration(connection->since)) >= deadline) {
                // Under the lock that Closed() takes, so the socket is still
                // this connection's.
                Phase expected = Phase::Receiving;
                // The exchange fails if RequestRead() has moved the phase on since it was read
                // above; a request that has just made it is then not cut.
                if (connection->phase.compare_exchange_strong(expected, Phase::Cut)) {
                    shutdown(connection->fd, SHUT_RDWR);
                }
            }
        }
    }
}

} // namespace gateway
