#pragma once

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

// A loopback HTTP server that records each request byte for byte (head and
// body) and answers it with a canned response, then closes the connection.
// For checks of the exact request head, and for answers no real server gives.
class RawHttpServer {
public:
    explicit RawHttpServer(std::string cannedResponse);
    // Answers the first connection with the first response, the next with
    // the next, and every one after the last with the last.
    explicit RawHttpServer(std::vector<std::string> cannedResponses);
    ~RawHttpServer();
    RawHttpServer(const RawHttpServer&) = delete;
    RawHttpServer& operator=(const RawHttpServer&) = delete;

    // http://127.0.0.1:PORT followed by the path.
    std::string url(const std::string& path) const;
    std::vector<std::string> requests() const;

    // Sends answers one byte at a time with this pause after each byte: a
    // server that drips.
    void SetBytePause(std::chrono::milliseconds pause);

private:
    void Serve();
    void ServeConnection(int connection);

    std::vector<std::string> m_cannedResponses;
    std::atomic<std::chrono::milliseconds::rep> m_bytePauseMs{0};
    std::atomic<bool> m_stopping{false};
    int m_listener = -1;
    int m_port = 0;
    mutable std::mutex m_mutex;
    std::vector<std::string> m_requests;
    std::thread m_thread;
};

// A canned 200 answer with the given content type and body.
std::string CannedResponse(const std::string& contentType, const std::string& body);

} // namespace testsupport
