#pragma once

#include <chrono>
#include <mutex>
#include <string>

#include "gateway/Routes.h"
#include "gateway/SoapAnswer.h"
#include "gateway/SoapResponseWriter.h"

namespace gateway {

// Switches for the faults that tests provoke. The defaults serve normally.
struct ServerFaults {
    // Answer every POST with this HTTP status and a short HTML page (0: off).
    int statusCode = 0;
    // Content-Type of SOAP answers; empty means "text/xml; charset=utf-8".
    std::string contentType;
    // Answer with a SOAP Server fault (status 500) carrying this string.
    std::string soapFault;
    bool emptyArray = false;
    EncodingOptions encoding;
    // Wait this long before answering (the connection waits, no thread does).
    std::chrono::milliseconds delay{0};
    // Send the head and half the body, then close the connection.
    bool dropConnection = false;
    // Answer every call with this body instead (status 200), for decoding errors.
    std::string bodyOverride;
    // "user:password": answer 401 until Basic credentials match.
    std::string basicAuth;
    // "user:password": answer 407 (as a proxy) until Proxy-Authorization matches.
    std::string proxyAuth;

    bool operator==(const ServerFaults&) const = default;
};

// The answer path of a server under test: the switches set, wrapped around
// the production answer. Each call keeps the switches that were set when
// its head arrived.
class FaultSwitches : public AnswerPath {
public:
    explicit FaultSwitches(SoapAnswer& answer);

    void Set(const ServerFaults& faults);

    void Begin(HttpRequest& request) override;
    HttpReply Answer(HttpRequest& request) override;

private:
    SoapAnswer& m_answer;
    std::mutex m_mutex;
    ServerFaults m_faults;
};

} // namespace gateway
