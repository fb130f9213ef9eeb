/*
 * Opens or checks a listening socket and reads addresses out of it. Listen makes a socket from a
 * host and port, while ListeningAddress vets a descriptor that already exists; SocketPort and
 * SocketAddressText take the resulting address apart. Addresses travel as sockaddr_storage, which
 * has room for either family, and ss_family decides how the bytes are read. RaiseOpenFileLimit
 * stands apart and remembers its first result for the whole process.
 */
#include "gateway/Sockets.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <memory>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <stdexcept>
#include <unistd.h>

namespace gateway {

namespace {

constexpr std::uint32_t kLoopbackNetwork = 127;
constexpr unsigned kNetworkShift = 24;
// As many as the kernel takes: a burst of new clients waits there rather
// than being refused.
constexpr int kListenBacklog = 4096;

} // namespace

// The text is tried as IPv4, then as IPv6, then as a name, without any lookup. An empty host gives
// false, which fits Listen, where it stands for the wildcard address.
bool IsLoopbackAddress(const std::string& host) {
    in_addr v4{};
    if (inet_pton(AF_INET, host.c_str(), &v4) == 1) {
        return ntohl(v4.s_addr) >> kNetworkShift == kLoopbackNetwork;
    }
    in6_addr v6{};
    if (inet_pton(AF_INET6, host.c_str(), &v6) == 1) {
        return IN6_IS_ADDR_LOOPBACK(&v6) != 0;
    }
    std::string lower = host;
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return lower == "localhost";
}

// A family other than AF_INET6 is read as IPv4, so the address must be one of the two, as
// ListeningAddress ensures.
int SocketPort(const sockaddr_storage& address) {
    if (address.ss_family == AF_INET6) {
        sockaddr_in6 v6{};
        std::memcpy(&v6, &address, sizeof(v6));
        return ntohs(v6.sin6_port);
    }
    sockaddr_in v4{};
    std::memcpy(&v4, &address, sizeof(v4));
    return ntohs(v4.sin_port);
}

std::string SocketAddressText(const sockaddr_storage& address) {
    // The IPv6 length has room for IPv4 text as well.
    char text[INET6_ADDRSTRLEN] = {};
    if (address.ss_family == AF_INET6) {
        sockaddr_in6 v6{};
        std::memcpy(&v6, &address, sizeof(v6));
        inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof(text));
        return std::string("[") + text + "]";
    }
    sockaddr_in v4{};
    std::memcpy(&v4, &address, sizeof(v4));
    inet_ntop(AF_INET, &v4.sin_addr, text, sizeof(text));
    return text;
}

rlim_t RaiseOpenFileLimit() {
    // The static is set by the first call, even when several threads arrive at once; later calls
    // return the same value without asking the system.
    static const rlim_t limit = [] {
        rlimit files{};
        if (getrlimit(RLIMIT_NOFILE, &files) != 0) {
            return rlim_t{1024};
        }
        // files changes only when setrlimit succeeds. Soft 1024 and hard 4096 return 4096, or 1024
        // if the raise is refused.
        if (files.rlim_cur < files.rlim_max) {
            rlimit raised = files;
            raised.rlim_cur = files.rlim_max;
            if (setrlimit(RLIMIT_NOFILE, &raised) == 0) {
                files = raised;
            }
        }
        return files.rlim_cur;
    }();
    return limit;
}

// The caller owns the returned descriptor and has to close it.
int Listen(const std::string& host, int port) {
    const std::string where = "cannot listen on " + host + ":" + std::to_string(port) + ": ";
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    // An empty host is passed as null, which together with AI_PASSIVE asks for the wildcard
    // address.
    if (const int failed =
            getaddrinfo(host.empty() ? nullptr : host.c_str(), service.c_str(), &hints, &found);
        failed != 0) {
        throw ListenError(where + gai_strerror(failed));
    }
    std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> addresses(found, &freeaddrinfo);
    // Reported only when there was no address to try; otherwise the last failure replaces it.
    int reason = EADDRNOTAVAIL;
    // The first address that binds and listens wins, so a name with several addresses still gets
    // one socket.
    for (const addrinfo* address = found; address != nullptr; address = address->ai_next) {
        const int fd =
            socket(address->ai_family, address->ai_socktype | SOCK_CLOEXEC, address->ai_protocol);
        if (fd < 0) {
            reason = errno;
            continue;
        }
        const int on = 1;
        // A restart on the same port must not wait for the old connections'
        // TIME_WAIT; accepted sockets inherit TCP_NODELAY, so that the head
        // and body of an answer do not meet the client's delayed ACK.
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
        if (bind(fd, address->ai_addr, address->ai_addrlen) == 0 &&
            listen(fd, kListenBacklog) == 0) {
            return fd;
        }
        // Saved before close, which may overwrite errno.
        reason = errno;
        close(fd);
    }
    throw ListenError(where + std::strerror(reason));
}

sockaddr_storage ListeningAddress(int fd) {
    int type = 0;
    int listening = 0;
    socklen_t length = sizeof(type);
    sockaddr_storage address{};
    socklen_t addressLength = sizeof(address);
    // The tests stop at the first that fails. length is set again before the second getsockopt
    // because the first call writes to it, and SO_ACCEPTCONN is nonzero only after listen. The
    // descriptor is left open when this throws.
    if (getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &length) != 0 || type != SOCK_STREAM ||
        (length = sizeof(listening),
         getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &length) != 0) ||
        listening == 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &addressLength) != 0 ||
        (address.ss_family != AF_INET && address.ss_family != AF_INET6)) {
        throw std::runtime_error("descriptor " + std::to_string(fd) +
                                 " is not a listening TCP socket");
    }
    return address;
}

} // namespace gateway
