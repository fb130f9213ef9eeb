#pragma once

#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

// A loopback HTTP server that records each request byte for byte (head and
// body) and answers every one with the same canned response, then closes the
// connection. For checks of the exact request head.
class RawHttpServer {
public:
    explicit RawHttpServer(std::string cannedResponse);
    ~RawHttpServer();
    RawHttpServer(const RawHttpServer&) = delete;
    RawHttpServer& operator=(const RawHttpServer&) = delete;

    // http://127.0.0.1:PORT followed by the path.
    std::string url(const std::string& path) const;
    std::vector<std::string> requests() const;

private:
    void Serve();
    void ServeConnection(int connection);

    std::string m_cannedResponse;
    int m_listener = -1;
    int m_port = 0;
    mutable std::mutex m_mutex;
    std::vector<std::string> m_requests;
    std::thread m_thread;
};

// A canned 200 answer with the given content type and body.
std::string CannedResponse(const std::string& contentType, const std::string& body);

} // namespace testsupport
