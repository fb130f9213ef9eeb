#pragma once

#include <atomic>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "gateway/LogSink.h"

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

// The calls the server has answered: a line each on an access log when one is
// set; in the test build also the latest of them in memory, within limits,
// for the tests to read. The installed program keeps no request, no body and
// no credentials.
class RequestLog {
public:
    // Not owned; null (the default) for no lines.
    void SetAccessLog(LogSink* log);
    void Record(LoggedRequest&& logged);
#ifdef CC_GATEWAY_TEST_SWITCHES
    // Applies at once: the oldest requests go until both limits are kept.
    void SetLimits(std::size_t maxRequests, std::size_t maxBodyBytes);
    // Oldest first.
    std::vector<LoggedRequest> requests() const;
#endif

private:
    std::atomic<LogSink*> m_accessLog{nullptr};
#ifdef CC_GATEWAY_TEST_SWITCHES
    // The caller holds m_mutex.
    void Trim();

    mutable std::mutex m_mutex;
    std::deque<LoggedRequest> m_requests;
    std::size_t m_bodyBytes = 0;
    std::size_t m_maxRequests = 0;
    std::size_t m_maxBodyBytes = 0;
#endif
};

} // namespace gateway
