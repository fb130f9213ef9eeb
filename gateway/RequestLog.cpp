#include "gateway/RequestLog.h"

#include <utility>

#include "base/TerminalText.h"

namespace gateway {

std::string EscapeForLog(std::string_view text) {
    return base::EscapeForTerminal(text, base::HexDigits::Small);
}

namespace {

// Room for a line's fixed words, its method, port, operation and status.
constexpr std::size_t kLineRoom = 96;

} // namespace

void RequestLog::SetAccessLog(LogSink* log) {
    m_accessLog = log;
}

#ifdef CC_GATEWAY_TEST_SWITCHES
void RequestLog::SetLimits(std::size_t maxRequests, std::size_t maxBodyBytes) {
    std::lock_guard lock(m_mutex);
    m_maxRequests = maxRequests;
    m_maxBodyBytes = maxBodyBytes;
    Trim();
}

void RequestLog::Trim() {
    while (!m_requests.empty() &&
           (m_requests.size() > m_maxRequests || m_bodyBytes > m_maxBodyBytes)) {
        m_bodyBytes -= m_requests.front().body.size();
        m_requests.pop_front();
    }
}
#endif

void RequestLog::Record(LoggedRequest&& logged) {
    if (LogSink* log = m_accessLog.load()) {
        // Everything here came from the client: escaped, so that no byte of it
        // can move the cursor, recolour the terminal or reorder the line.
        // Built in one string: a line per call is written under load.
        constexpr auto kDigits = base::HexDigits::Small;
        std::string line;
        line.reserve(kLineRoom + logged.target.size() + logged.soapAction.size());
        base::AppendForTerminal(line, logged.method, kDigits);
        line += ' ';
        base::AppendForTerminal(line, logged.target, kDigits);
        line += " port ";
        line += std::to_string(logged.remotePort);
        line += " SOAPAction ";
        base::AppendForTerminal(line, logged.soapAction, kDigits);
        line += ' ';
        if (logged.operation.empty()) {
            line += '-';
        } else {
            base::AppendForTerminal(line, logged.operation, kDigits);
        }
        line += " -> ";
        line += std::to_string(logged.status);
        log->Write(std::move(line));
    }
#ifdef CC_GATEWAY_TEST_SWITCHES
    std::lock_guard lock(m_mutex);
    m_bodyBytes += logged.body.size();
    m_requests.push_back(std::move(logged));
    Trim();
#endif
}

#ifdef CC_GATEWAY_TEST_SWITCHES
std::vector<LoggedRequest> RequestLog::requests() const {
    std::lock_guard lock(m_mutex);
    return {m_requests.begin(), m_requests.end()};
}
#endif

} // namespace gateway
