#pragma once

#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>

namespace gateway {

// Whether a listen address is on the loopback network (127.0.0.0/8, ::1,
// "localhost"). Any other address, or a name, may be reachable from elsewhere.
bool IsLoopbackAddress(const std::string& host);

// The address cannot be bound; what() gives the system's reason.
class ListenError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A listening socket on host:port. Throws ListenError.
int Listen(const std::string& host, int port);

// The address of a descriptor that is a listening TCP socket (IPv4 or IPv6);
// throws std::runtime_error for any other descriptor.
sockaddr_storage ListeningAddress(int fd);

// The port of a socket address, and its host as a URL names it ("[::1]").
int SocketPort(const sockaddr_storage& address);
std::string SocketAddressText(const sockaddr_storage& address);

// Raises the soft limit on open files to the hard limit, once: every
// connection is a descriptor. Returns the soft limit then in force.
rlim_t RaiseOpenFileLimit();

} // namespace gateway
