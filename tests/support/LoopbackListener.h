#pragma once

namespace testsupport {

// A TCP socket listening on a free port of 127.0.0.1.
struct LoopbackListener {
    int socket = -1;
    int port = 0;
};

// Throws std::runtime_error naming `owner` when no such socket can be had.
LoopbackListener ListenOnLoopback(const char* owner);

} // namespace testsupport
