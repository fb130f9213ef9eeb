#pragma once

#include <functional>
#include <string_view>
#include <vector>

#include "gateway/QuoteSource.h"
#include "gateway/Routes.h"
#include "gateway/SoapCallReader.h"
#include "gateway/SoapResponseWriter.h"

namespace gateway {

// The response header that names the source and date of the answer's
// prices; SOAP clients that do not know it pass it by.
inline constexpr const char* kProvenanceHeader = "X-Rates-Provenance";

// The answer to a SOAP call: the call read from the body, the source's next
// snapshot, the answer document; a SOAP fault when the call is not
// understood or the source has nothing to serve.
class SoapAnswer : public AnswerPath {
public:
    // What becomes of a call and its snapshot, in steps another answer path
    // can change.
    using Writing = std::function<HttpReply(const SoapCall& call, const Snapshot& snapshot)>;

    SoapAnswer(SharedSource& source, const SoapResponseWriter& writer);

    HttpReply Answer(HttpRequest& request) override;

    // Reads the call, takes the snapshot and writes it, with faults for the
    // errors on the way; a 200 answer carries the snapshot's provenance.
    HttpReply Respond(HttpRequest& request, const Writing& writing);
    // The answer document of a call.
    HttpReply Document(const SoapCall& call, const std::vector<SourceSlot>& snapshot,
                       const EncodingOptions& encoding) const;
    // A SOAP fault (500); faultCode without prefix, e.g. "Client" or "Server".
    HttpReply Fault(std::string_view faultCode, std::string_view faultString) const;

private:
    SharedSource& m_source;
    const SoapResponseWriter& m_writer;
};

} // namespace gateway
