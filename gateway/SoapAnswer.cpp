#include "gateway/SoapAnswer.h"

#include <memory>
#include <microhttpd.h>
#include <optional>

namespace gateway {

SoapAnswer::SoapAnswer(SharedSource& source, const SoapResponseWriter& writer)
    : m_source(source)
    , m_writer(writer) {}

HttpReply SoapAnswer::Answer(HttpRequest& request) {
    return Respond(request, [this](const SoapCall& call, const Snapshot& snapshot) {
        return Document(call, snapshot.slots, {});
    });
}

HttpReply SoapAnswer::Respond(HttpRequest& request, const Writing& writing) {
    try {
        const SoapCall call = ReadSoapCall(request.body);
        request.seen.operation = call.operation;
        const std::shared_ptr<const Snapshot> snapshot = m_source.NextSnapshot(call.classId);
        HttpReply reply = writing(call, *snapshot);
        if (reply.status == MHD_HTTP_OK && !snapshot->provenance.empty()) {
            reply.headers.emplace_back(kProvenanceHeader, snapshot->provenance);
        }
        return reply;
    } catch (const BadCallError& error) {
        return Fault("Client", error.what());
    } catch (const NoRatesError& error) {
        return Fault("Server", error.what());
    }
}

HttpReply SoapAnswer::Document(const SoapCall& call, const std::vector<SourceSlot>& snapshot,
                               const EncodingOptions& encoding) const {
    HttpReply reply;
    reply.status = MHD_HTTP_OK;
    reply.contentType = kXmlContentType;
    if (call.operation == "MnGetQuotes") {
        reply.body = m_writer.GetQuotesResponse(snapshot, encoding);
        return reply;
    }
    std::optional<quotes::mnQuote> found;
    for (const SourceSlot& slot : snapshot) {
        if (slot && slot->MnInstrumentid == call.instrumentId) {
            found = slot;
        }
    }
    reply.body = m_writer.GetQuotesByInstrumentResponse(found, encoding);
    return reply;
}

HttpReply SoapAnswer::Fault(std::string_view faultCode, std::string_view faultString) const {
    HttpReply reply;
    reply.status = MHD_HTTP_INTERNAL_SERVER_ERROR;
    reply.contentType = kXmlContentType;
    reply.body = m_writer.Fault(faultCode, faultString);
    return reply;
}

} // namespace gateway
