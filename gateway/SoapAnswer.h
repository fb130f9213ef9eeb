#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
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
// understood or the source has nothing to serve. The answers of a snapshot
// are encoded once and then sent as bytes for as long as the source serves
// that snapshot; a source that moves on every call (the simulated feed) is
// encoded every time.
class SoapAnswer : public AnswerPath {
public:
    // What becomes of a call and its snapshot, in steps another answer path
    // can change.
    // The snapshot comes as the source's own object, which kept answers are
    // keyed on.
    using Writing = std::function<HttpReply(const SoapCall& call,
                                            const std::shared_ptr<const Snapshot>& snapshot)>;

    SoapAnswer(SharedSource& source, const SoapResponseWriter& writer);

    HttpReply Answer(HttpRequest& request) override;

    // Reads the call, takes the snapshot and writes it, with faults for the
    // errors on the way.
    HttpReply Respond(HttpRequest& request, const Writing& writing);
    // The answer of a call to this snapshot, encoded once per snapshot.
    HttpReply Encoded(const SoapCall& call, const std::shared_ptr<const Snapshot>& snapshot,
                      const EncodingOptions& encoding);
    // The answer document of a call, encoded now, with the provenance of its
    // prices (an answer of one instrument names that instrument's group alone).
    HttpReply Document(const SoapCall& call, const Snapshot& snapshot,
                       const EncodingOptions& encoding) const;
    // A SOAP fault (500); faultCode without prefix, e.g. "Client" or "Server".
    HttpReply Fault(std::string_view faultCode, std::string_view faultString) const;

private:
    // The answers of one snapshot, made as they are first asked for.
    struct Answers {
        std::shared_ptr<const Snapshot> snapshot;
        std::vector<std::shared_ptr<const PreparedReply>> replies;
    };

    SharedSource& m_source;
    const SoapResponseWriter& m_writer;

    // Those of the latest snapshot asked for. Holding the snapshot keeps its
    // address from being reused by a newer one while its answers are kept.
    std::mutex m_answersMutex;
    std::shared_ptr<Answers> m_answers;
};

} // namespace gateway
