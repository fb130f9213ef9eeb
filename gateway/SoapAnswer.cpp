/*
 * Answers a SOAP call from the source's current prices. Respond reads the call, fetches a
 * snapshot, lets the given function write the reply and adds the provenance header; Answer
 * supplies Document as that function. A call that cannot be read and a source without rates arrive
 * as exceptions and become SOAP faults.
 */
#include "gateway/SoapAnswer.h"

#include <memory>
#include <microhttpd.h>
#include <optional>
#include <string>
#include <string_view>

#include "gateway/QuoteFeed.h"

namespace gateway {

namespace {

// The provenance of an answer that holds one instrument: the group that
// names it, with its id alone; none when no group does (a nil result).
std::string ProvenanceOf(std::string_view provenance, std::string_view id) {
    // This text has no groups and holds for every instrument, so it is passed on whole.
    if (provenance == kSimulatedProvenance) {
        return std::string(provenance);
    }
    constexpr std::string_view kGroupSeparator = "; ";
    while (!provenance.empty()) {
        const std::size_t end = provenance.find(kGroupSeparator);
        const std::string_view group = provenance.substr(0, end);
        // The ids are what follows the group's last space; with no space, npos + 1 wraps to 0 and
        // the whole group is read as ids. For "A 1 x,y; B 2 z" and the id "z", the first group has
        // no match and the second gives "B 2 z".
        const std::size_t idsAt = group.rfind(' ') + 1;
        for (std::string_view ids = group.substr(idsAt); !ids.empty();) {
            const std::size_t comma = ids.find(',');
            if (ids.substr(0, comma) == id) {
                return std::string(group.substr(0, idsAt)) + std::string(id);
            }
            ids = comma == std::string_view::npos ? std::string_view() : ids.substr(comma + 1);
        }
        provenance = end == std::string_view::npos
                         ? std::string_view()
                         : provenance.substr(end + kGroupSeparator.size());
    }
    return {};
}

} // namespace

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
        // Noted before the source is asked, so that the log names the operation even when
        // NextSnapshot throws.
        request.seen.operation = call.operation;
        // The shared pointer keeps the snapshot alive until the reply is written, though the
        // source may move on to another.
        const std::shared_ptr<const Snapshot> snapshot = m_source.NextSnapshot(call.classId);
        HttpReply reply = writing(call, *snapshot);
        const std::string provenance = call.operation == "MnGetQuotes"
                                           ? snapshot->provenance
                                           : ProvenanceOf(snapshot->provenance, call.instrumentId);
        // Only a successful reply carries the header; the writing function may have returned
        // another status.
        if (reply.status == MHD_HTTP_OK && !provenance.empty()) {
            reply.headers.emplace_back(kProvenanceHeader, provenance);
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
        // Empty slots are skipped, and the last match would win if an id occurred twice. With no
        // match, found stays empty and is handed to the writer like that.
        if (slot && slot->MnInstrumentid == call.instrumentId) {
            found = slot;
        }
    }
    reply.body = m_writer.GetQuotesByInstrumentResponse(found, encoding);
    return reply;
}

HttpReply SoapAnswer::Fault(std::string_view faultCode, std::string_view faultString) const {
    HttpReply reply;
    // SOAP 1.1 over HTTP sends a fault with status 500, also when the client is to blame.
    reply.status = MHD_HTTP_INTERNAL_SERVER_ERROR;
    reply.contentType = kXmlContentType;
    reply.body = m_writer.Fault(faultCode, faultString);
    return reply;
}

} // namespace gateway
