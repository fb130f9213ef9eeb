/*
 * Takes loopback connections one after another on a single thread, reads a whole request from
 * each, records it and sends back the canned answer for its turn. The constructor opens the
 * listener before it starts the thread; the destructor sets the stop flag, wakes accept and joins.
 * The test's thread and the serving thread share the request list under a mutex, and the byte
 * pause and stop flag as atomics.
 */
#include "tests/support/RawHttpServer.h"

#include <algorithm>
#include <arpa/inet.h>
#include <array>
#include <cctype>
#include <netinet/in.h>
#include <stdexcept>
#include <string_view>
#include <sys/socket.h>
#include <unistd.h>

#include "tests/support/LoopbackListener.h"

namespace testsupport {

namespace {

constexpr std::size_t kReadChunk = 65536;
constexpr std::string_view kHeadEnd = "\r\n\r\n";
constexpr std::string_view kContentLength = "\r\ncontent-length:";

// The line break at the start of the key keeps a field such as X-Content-Length from matching.
// stoul skips the space and stops at the end of the digits, so "Content-Length: 12" gives 12; a
// head without the field gives 0.
std::size_t ContentLengthOf(std::string_view head) {
    std::string lower(head);
    for (char& c : lower) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    const auto field = lower.find(kContentLength);
    return field == std::string::npos ? 0 : std::stoul(lower.substr(field + kContentLength.size()));
}

} // namespace

std::string CannedResponse(const std::string& contentType, const std::string& body) {
    return "HTTP/1.1 200 OK\r\nContent-Type: " + contentType +
           "\r\nContent-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" +
           body;
}

RawHttpServer::RawHttpServer(std::string cannedResponse)
    : RawHttpServer(std::vector<std::string>{std::move(cannedResponse)}) {}

RawHttpServer::RawHttpServer(std::vector<std::string> cannedResponses)
    : m_cannedResponses(std::move(cannedResponses)) {
    // ServeConnection takes size() - 1 as its highest index, which would wrap around on an empty
    // list.
    if (m_cannedResponses.empty()) {
        throw std::invalid_argument("RawHttpServer needs a response");
    }
    const LoopbackListener listener = ListenOnLoopback("RawHttpServer");
    m_listener = listener.socket;
    m_port = listener.port;
    m_thread = std::thread([this] { Serve(); });
}

RawHttpServer::~RawHttpServer() {
    m_stopping = true;
    // Wakes the blocked accept() so the thread can end.
    shutdown(m_listener, SHUT_RDWR);
    m_thread.join();
    // Closed after the join, so that the thread cannot call accept on a descriptor number that was
    // reused.
    close(m_listener);
}

std::string RawHttpServer::url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(m_port) + path;
}

void RawHttpServer::SetBytePause(std::chrono::milliseconds pause) {
    m_bytePauseMs = pause.count();
}

std::vector<std::string> RawHttpServer::requests() const {
    std::lock_guard lock(m_mutex);
    return m_requests;
}

void RawHttpServer::Serve() {
    for (;;) {
        const int connection = accept(m_listener, nullptr, nullptr);
        if (connection < 0) {
            return;
        }
        ServeConnection(connection);
        close(connection);
    }
}

void RawHttpServer::ServeConnection(int connection) {
    std::string request;
    std::array<char, kReadChunk> buffer{};
    std::size_t wanted = std::string::npos;
    while (wanted == std::string::npos || request.size() < wanted) {
        const ssize_t got = read(connection, buffer.data(), buffer.size());
        if (got <= 0) {
            break;
        }
        request.append(buffer.data(), static_cast<std::size_t>(got));
        const auto headEnd = request.find(kHeadEnd);
        if (wanted == std::string::npos && headEnd != std::string::npos) {
            // A head of 100 bytes with a length of 12 makes 100 + 4 + 12 = 116 bytes to wait for.
            wanted = headEnd + kHeadEnd.size() + ContentLengthOf(request.substr(0, headEnd));
        }
    }
    std::string_view rest;
    {
        std::lock_guard lock(m_mutex);
        // The count before this request is the index: two responses give 0, 1, 1 for three
        // connections. The view outlives the lock because the list does not change after
        // construction.
        rest = m_cannedResponses[std::min(m_requests.size(), m_cannedResponses.size() - 1)];
        m_requests.push_back(request);
    }
    const std::chrono::milliseconds pause(m_bytePauseMs.load());
    while (!rest.empty() && !m_stopping) {
        const std::size_t piece = pause.count() > 0 ? 1 : rest.size();
        // MSG_NOSIGNAL: a client that gave up must not kill the test with SIGPIPE.
        const ssize_t written = send(connection, rest.data(), piece, MSG_NOSIGNAL);
        if (written <= 0) {
            return;
        }
        rest.remove_prefix(static_cast<std::size_t>(written));
        std::this_thread::sleep_for(pause);
    }
}

} // namespace testsupport
