/*
 * Answers requests through SoapAnswer, bent by whatever faults Set() has switched on. Begin()
 * copies the switches into the request's state and Answer() works from that copy, so a later Set()
 * does not change a request already begun. The faults are tried in a fixed order, and one that
 * returns a reply of its own hides those after it.
 */
#include "gateway/FaultSwitches.h"

#include <memory>
#include <microhttpd.h>
#include <string_view>
#include <utility>

#include "base/Base64.h"

namespace gateway {

namespace {

// Whether the credentials, as libmicrohttpd read them, are "user:password".
bool Matches(const std::optional<std::pair<std::string, std::string>>& credentials,
             const std::string& expected) {
    return credentials && credentials->first + ":" + credentials->second == expected;
}

} // namespace

FaultSwitches::FaultSwitches(SoapAnswer& answer)
    : m_answer(answer) {}

void FaultSwitches::Set(const ServerFaults& faults) {
    std::lock_guard lock(m_mutex);
    m_faults = faults;
}

void FaultSwitches::Begin(HttpRequest& request) {
    std::lock_guard lock(m_mutex);
    request.state = std::make_shared<const ServerFaults>(m_faults);
}

HttpReply FaultSwitches::Answer(HttpRequest& request) {
    if (request.state == nullptr) {
        Begin(request);
    }
    const ServerFaults& faults = *static_cast<const ServerFaults*>(request.state.get());
    HttpReply reply;
    // The first call asks only for the wait; once waited is set, a later call for the same request
    // goes on to the checks below.
    if (faults.delay.count() > 0 && !request.waited) {
        reply.postpone = faults.delay;
        return reply;
    }
    if (!faults.proxyAuth.empty() &&
        request.seen.proxyAuthorization != "Basic " + base::Base64(faults.proxyAuth)) {
        reply.status = MHD_HTTP_PROXY_AUTHENTICATION_REQUIRED;
        reply.headers.emplace_back(MHD_HTTP_HEADER_PROXY_AUTHENTICATE,
                                   "Basic realm=\"quote proxy\"");
        return reply;
    }
    if (!faults.basicAuth.empty() && !Matches(request.basicCredentials, faults.basicAuth)) {
        reply.status = MHD_HTTP_UNAUTHORIZED;
        reply.basicRealm = "quote server";
        return reply;
    }
    if (faults.statusCode != 0) {
        reply.status = faults.statusCode;
        reply.body = "<html><body>Quote server fault switch</body></html>";
        reply.contentType = "text/html";
        return reply;
    }
    // A body given here also bypasses the SOAP fault, empty array, encoding and dropConnection
    // switches, which act only in the else branch.
    if (!faults.bodyOverride.empty()) {
        reply.status = MHD_HTTP_OK;
        reply.body = faults.bodyOverride;
        reply.contentType = kXmlContentType;
    } else {
        reply = m_answer.Respond(request, [&](const SoapCall& call, const Snapshot& snapshot) {
            if (!faults.soapFault.empty()) {
                return m_answer.Fault("Server", faults.soapFault);
            }
            if (faults.emptyArray && call.operation == "MnGetQuotes") {
                return m_answer.Document(call, {}, faults.encoding);
            }
            return m_answer.Document(call, snapshot.slots, faults.encoding);
        });
        if (faults.dropConnection) {
            // Set after Respond(), whose result replaces the whole reply. A body of 1001 bytes
            // gives 500.
            reply.cutAfter = reply.body.size() / 2;
        }
    }
    // Applies to an overridden body and an ordinary answer alike; the credential refusals and the
    // status code have returned before this.
    if (!faults.contentType.empty()) {
        reply.contentType = faults.contentType;
    }
    return reply;
}

} // namespace gateway
