/*
 * Acts as an HTTP proxy that asks for a login: requests are recorded and refused with 407 until
 * one carries the expected credentials, and from then on the connection is joined to a fixed
 * loopback port. One thread accepts clients and gives each a thread of its own, which reads
 * request heads in ServeConnection and ends by copying bytes both ways in Relay. What passes
 * through after that is not recorded. Blocked threads wake regularly to look at the stopping flag,
 * which lets the destructor join them all.
 */
#include "tests/support/TunnelProxy.h"

#include <algorithm>
#include <arpa/inet.h>
#include <array>
#include <cctype>
#include <cstdint>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <string_view>
#include <sys/socket.h>
#include <unistd.h>

#include "base/Base64.h"
#include "tests/support/LoopbackListener.h"

namespace testsupport {

namespace {

constexpr std::size_t kReadChunk = 65536;
// How often a blocked connection looks whether the proxy is stopping.
constexpr int kStopCheckMs = 50;
constexpr std::string_view kHeadEnd = "\r\n\r\n";
constexpr const char* kLoginRequired = "HTTP/1.1 407 Proxy Authentication Required\r\n"
                                       "Proxy-Authenticate: Basic realm=\"tunnel proxy\"\r\n"
                                       "Content-Length: 0\r\n\r\n";
constexpr const char* kTunnelOpen = "HTTP/1.1 200 Connection established\r\n\r\n";

std::string Lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return out;
}

// The value of a header field of the head, or empty.
std::string FieldOf(std::string_view head, std::string_view name) {
    const std::string lower = Lower(head);
    // The leading line break ties the name to the start of a line: a search for "Authorization"
    // cannot match inside "Proxy-Authorization", nor can the request line match.
    const std::string key = "\r\n" + Lower(name) + ":";
    const auto start = lower.find(key);
    if (start == std::string::npos) {
        return {};
    }
    auto valueStart = start + key.size();
    while (valueStart < head.size() && head[valueStart] == ' ') {
        ++valueStart;
    }
    const auto end = head.find("\r\n", valueStart);
    return std::string(head.substr(valueStart, end - valueStart));
}

// Waits for data on fd; false when the proxy stops or the peer is gone.
bool WaitReadable(int fd, const std::atomic<bool>& stopping) {
    pollfd entry{fd, POLLIN, 0};
    while (!stopping) {
        const int ready = poll(&entry, 1, kStopCheckMs);
        // A hang-up counts as ready too; the caller's read then returns 0 and ends the connection.
        if (ready > 0) {
            return true;
        }
        if (ready < 0) {
            return false;
        }
    }
    return false;
}

bool SendAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        // MSG_NOSIGNAL: a peer that gave up must not kill the test with SIGPIPE.
        const ssize_t written = send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (written <= 0) {
            return false;
        }
        // send may take only part of the bytes, so the rest goes round again.
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

int ConnectToLoopback(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    // The socket is closed here on failure, so a negative result leaves the caller nothing to
    // release.
    if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

} // namespace

// The login is compared as the whole field value, so the scheme must be spelled "Basic" exactly.
TunnelProxy::TunnelProxy(const std::string& userAndPassword, int upstreamPort)
    : m_expected("Basic " + base::Base64(userAndPassword))
    , m_upstreamPort(upstreamPort) {
    const LoopbackListener listener = ListenOnLoopback("TunnelProxy");
    m_listener = listener.socket;
    m_port = listener.port;
    m_thread = std::thread([this] { Serve(); });
}

TunnelProxy::~TunnelProxy() {
    // Set before anything is joined: the connection threads see it within one poll interval of 50
    // ms and return.
    m_stopping = true;
    // Wakes the blocked accept() so the thread can end.
    shutdown(m_listener, SHUT_RDWR);
    // The accepting thread is the one that adds to m_connections, so it has to end before the list
    // is walked without a lock.
    m_thread.join();
    for (std::thread& connection : m_connections) {
        connection.join();
    }
    close(m_listener);
}

std::string TunnelProxy::origin() const {
    return "http://127.0.0.1:" + std::to_string(m_port);
}

std::vector<TunnelProxy::Request> TunnelProxy::requests() const {
    std::lock_guard lock(m_mutex);
    return m_requests;
}

void TunnelProxy::Serve() {
    for (;;) {
        const int client = accept(m_listener, nullptr, nullptr);
        if (client < 0) {
            return;
        }
        m_connections.emplace_back([this, client] {
            ServeConnection(client);
            close(client);
        });
    }
}

// Requests on one connection in turn, each refused until one brings the
// login; that one goes upstream with the rest of the connection.
void TunnelProxy::ServeConnection(int client) {
    // Bytes received but not yet used. One read may bring part of a head, or a head with its body
    // and more, so this outlives each turn of the loop.
    std::string pending;
    std::array<char, kReadChunk> buffer{};
    for (;;) {
        std::size_t headEnd = pending.find(kHeadEnd);
        while (headEnd == std::string::npos) {
            if (!WaitReadable(client, m_stopping)) {
                return;
            }
            const ssize_t got = read(client, buffer.data(), buffer.size());
            if (got <= 0) {
                return;
            }
            pending.append(buffer.data(), static_cast<std::size_t>(got));
            headEnd = pending.find(kHeadEnd);
        }
        const std::string head = pending.substr(0, headEnd + kHeadEnd.size());
        const std::string_view line = std::string_view(head).substr(0, head.find("\r\n"));
        const auto space = line.find(' ');
        Request request{std::string(line.substr(0, space)),
                        std::string(line.substr(space + 1, line.rfind(' ') - space - 1)),
                        FieldOf(head, "Proxy-Authorization")};
        {
            // Recorded before the login is checked, so a test sees the refused attempts as well.
            std::lock_guard lock(m_mutex);
            m_requests.push_back(request);
        }
        if (request.proxyAuthorization != m_expected) {
            // The refused request's body is read and dropped.
            const std::string length = FieldOf(head, "Content-Length");
            std::size_t body = length.empty() ? 0 : std::stoul(length);
            // With the head gone, pending starts at the body. Were the body left in place, its
            // bytes would be taken for the start of the next request head.
            pending.erase(0, head.size());
            while (pending.size() < body) {
                if (!WaitReadable(client, m_stopping)) {
                    return;
                }
                const ssize_t got = read(client, buffer.data(), buffer.size());
                if (got <= 0) {
                    return;
                }
                pending.append(buffer.data(), static_cast<std::size_t>(got));
            }
            pending.erase(0, body);
            if (!SendAll(client, kLoginRequired)) {
                return;
            }
            // The connection stays open after a refusal, so the client can repeat its request with
            // a login on the same socket.
            continue;
        }
        const int upstream = ConnectToLoopback(m_upstreamPort);
        if (upstream < 0) {
            return;
        }
        const bool tunnel = request.method == "CONNECT";
        // A CONNECT head is meant for the proxy, so only bytes that arrived after it go upstream.
        // With other methods the whole request is forwarded unchanged, its head included.
        const std::string_view forward =
            tunnel ? std::string_view(pending).substr(head.size()) : std::string_view(pending);
        // The client gets its 200 before Relay starts, so that line comes ahead of any byte from
        // upstream.
        if ((!tunnel || SendAll(client, kTunnelOpen)) && SendAll(upstream, forward)) {
            Relay(client, upstream);
        }
        close(upstream);
        return;
    }
}

void TunnelProxy::Relay(int client, int upstream) const {
    std::array<char, kReadChunk> buffer{};
    std::array<pollfd, 2> ends{pollfd{client, POLLIN, 0}, pollfd{upstream, POLLIN, 0}};
    while (!m_stopping) {
        const int ready = poll(ends.data(), ends.size(), kStopCheckMs);
        if (ready < 0) {
            return;
        }
        for (std::size_t i = 0; i < ends.size(); ++i) {
            // Other events than data, such as a hang-up, fall through to the read, which then
            // reports the end.
            if (ends[i].revents == 0) {
                continue;
            }
            const ssize_t got = read(ends[i].fd, buffer.data(), buffer.size());
            // The entry at 1 - i is the opposite end: what the client (0) sends goes to upstream
            // (1), and the reverse. As soon as either end closes or fails, both directions end.
            if (got <= 0 ||
                !SendAll(ends[1 - i].fd,
                         std::string_view(buffer.data(), static_cast<std::size_t>(got)))) {
                return;
            }
        }
    }
}

} // namespace testsupport
