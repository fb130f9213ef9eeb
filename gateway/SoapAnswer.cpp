#include "gateway/SoapAnswer.h"

#include <array>
#include <memory>
#include <microhttpd.h>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "gateway/QuoteFeed.h"

namespace gateway {

namespace {

// The kinds of encoding an answer is kept in: multi-reference or not, nil
// items or not.
constexpr std::size_t kEncodings = 4;

std::size_t EncodingIndex(const EncodingOptions& encoding) {
    return (encoding.multiReference ? 2 : 0) + (encoding.nilItems ? 1 : 0);
}

// Where a call's answer is kept among a snapshot's answers: per encoding,
// one per slot for the instrument asked for, one for an instrument the
// snapshot does not hold, and one for the whole class. Ids from the client
// are only compared with the snapshot's own, so that any number of unknown
// ones shares one place.
std::size_t AnswerIndex(const SoapCall& call, const Snapshot& snapshot,
                        const EncodingOptions& encoding) {
    const std::size_t perEncoding = snapshot.slots.size() + 2;
    std::size_t place = snapshot.slots.size() + 1;
    if (call.operation != "MnGetQuotes") {
        place = snapshot.slots.size();
        for (std::size_t i = 0; i < snapshot.slots.size(); ++i) {
            if (snapshot.slots[i] && snapshot.slots[i]->MnInstrumentid == call.instrumentId) {
                place = i;
            }
        }
    }
    return EncodingIndex(encoding) * perEncoding + place;
}

// The calls a serving thread read lately, by their exact bytes. A client asks
// with the same bytes call after call, and reading the envelope is most of
// the work of an answer that is kept; bytes are only ever compared whole, so
// bodies chosen to look alike cost a comparison each, and no more.
class ReadCalls {
public:
    SoapCall Read(std::string_view body) {
        for (const Entry& entry : m_entries) {
            if (entry.used && entry.body == body) {
                return entry.call;
            }
        }
        SoapCall call = ReadSoapCall(body);
        if (body.size() <= kLongestKept) {
            Entry& entry = m_entries[m_next];
            m_next = (m_next + 1) % m_entries.size();
            entry.body.assign(body);
            entry.call = call;
            entry.used = true;
        }
        return call;
    }

private:
    // Far above a real call (about 300 bytes), far below the body limit.
    static constexpr std::size_t kLongestKept = 2048;
    static constexpr std::size_t kEntries = 8;

    struct Entry {
        std::string body;
        SoapCall call;
        bool used = false;
    };
    std::array<Entry, kEntries> m_entries;
    std::size_t m_next = 0;
};

// A call is what its bytes say, whichever server reads them, so each thread
// keeps its own and none waits for another.
SoapCall ReadCall(std::string_view body) {
    thread_local ReadCalls calls;
    return calls.Read(body);
}

// The provenance of an answer that holds one instrument: the group that
// names it, with its id alone; none when no group does (a nil result).
std::string ProvenanceOf(std::string_view provenance, std::string_view id) {
    if (provenance == kSimulatedProvenance) {
        return std::string(provenance);
    }
    constexpr std::string_view kGroupSeparator = "; ";
    while (!provenance.empty()) {
        const std::size_t end = provenance.find(kGroupSeparator);
        const std::string_view group = provenance.substr(0, end);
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
    return Respond(request,
                   [this](const SoapCall& call, const std::shared_ptr<const Snapshot>& snapshot) {
                       return Encoded(call, snapshot, {});
                   });
}

HttpReply SoapAnswer::Respond(HttpRequest& request, const Writing& writing) {
    try {
        const SoapCall call = ReadCall(request.body);
        request.seen.operation = call.operation;
        const std::shared_ptr<const Snapshot> snapshot = m_source.NextSnapshot(call.classId);
        return writing(call, snapshot);
    } catch (const BadCallError& error) {
        return Fault("Client", error.what());
    } catch (const NoRatesError& error) {
        return Fault("Server", error.what());
    }
}

HttpReply SoapAnswer::Encoded(const SoapCall& call, const std::shared_ptr<const Snapshot>& snapshot,
                              const EncodingOptions& encoding) {
    const std::size_t index = AnswerIndex(call, *snapshot, encoding);
    std::shared_ptr<Answers> answers;
    std::shared_ptr<Answers> replaced;
    HttpReply reply;
    {
        std::lock_guard lock(m_answersMutex);
        if (m_answers == nullptr || m_answers->snapshot != snapshot) {
            // The older answers go once the lock is let go.
            replaced = std::move(m_answers);
            m_answers = std::make_shared<Answers>();
            m_answers->snapshot = snapshot;
            m_answers->replies.resize(kEncodings * (snapshot->slots.size() + 2));
        }
        answers = m_answers;
        reply.prepared = answers->replies[index];
    }
    if (reply.prepared == nullptr) {
        // Encoded outside the lock; two threads that meet here both encode
        // and the later one's copy is kept, which is the same bytes.
        reply.prepared = std::make_shared<const PreparedReply>(Document(call, *snapshot, encoding));
        std::lock_guard lock(m_answersMutex);
        answers->replies[index] = reply.prepared;
    }
    reply.status = reply.prepared->status();
    return reply;
}

HttpReply SoapAnswer::Document(const SoapCall& call, const Snapshot& snapshot,
                               const EncodingOptions& encoding) const {
    HttpReply reply;
    reply.status = MHD_HTTP_OK;
    reply.contentType = kXmlContentType;
    // The one place the header is written, so that kept answers carry it.
    const std::string provenance = call.operation == "MnGetQuotes"
                                       ? snapshot.provenance
                                       : ProvenanceOf(snapshot.provenance, call.instrumentId);
    if (!provenance.empty()) {
        reply.headers.emplace_back(kProvenanceHeader, provenance);
    }
    if (call.operation == "MnGetQuotes") {
        reply.body = m_writer.GetQuotesResponse(snapshot.slots, encoding);
        return reply;
    }
    std::optional<quotes::mnQuote> found;
    for (const SourceSlot& slot : snapshot.slots) {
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
