#pragma once

#include <cstddef>
#include <deque>
#include <mutex>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace gateway {

// What the server saw of one request.
struct LoggedRequest {
    std::string method;
    std::string target;
    std::string soapAction;
    std::string contentType;
    std::string userAgent;
    std::string authorization;
    std::string proxyAuthorization;
    std::string body;
    std::string operation;
    int remotePort = 0;
    int status = 0;
    bool hasExpect = false;
    bool hasContentLength = false;
};

// What a client sent, as the log shows it: base::EscapeForTerminal with
// small hexadecimal digits, so that no byte of it can move the cursor,
// recolour the terminal or reorder the line.
std::string EscapeForLog(std::string_view text);

// The calls the server has answered: a line each on a stream, and the latest
// of them in memory, within limits, for the tests to read.
class RequestLog {
public:
    // Not owned; null for no lines.
    void SetStream(std::ostream* stream);
    // Applies at once: the oldest requests go until both limits are kept.
    void SetLimits(std::size_t maxRequests, std::size_t maxBodyBytes);
    void Record(LoggedRequest logged);
    // Oldest first.
    std::vector<LoggedRequest> requests() const;

private:
    // The caller holds m_mutex.
    void Trim();

    mutable std::mutex m_mutex;
    std::ostream* m_stream = nullptr;
    std::deque<LoggedRequest> m_requests;
    std::size_t m_bodyBytes = 0;
    std::size_t m_maxRequests = 0;
    std::size_t m_maxBodyBytes = 0;
};

} // namespace gateway
