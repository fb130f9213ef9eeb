/*
 * Opens a TCP socket on a loopback port picked by the kernel, starts listening and returns the
 * descriptor with the port number. The port is read back with getsockname, since the bind request
 * leaves it zero.
 */
#include "tests/support/LoopbackListener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <stdexcept>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace testsupport {

LoopbackListener ListenOnLoopback(const char* owner) {
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    if (listener < 0 ||
        bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        listen(listener, SOMAXCONN) != 0 ||
        getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        if (listener >= 0) {
            close(listener);
        }
        throw std::runtime_error(std::string(owner) + " cannot listen on loopback");
    }
    // The struct has no destructor, so closing the descriptor is up to the caller.
    return {listener, ntohs(address.sin_port)};
}

} // namespace testsupport
