#pragma once

#include <atomic>
#include <functional>
#include <optional>
#include <string>

#include "gateway/HttpLayer.h"
#include "gateway/QuoteSource.h"
#include "gateway/RatesHistory.h"
#include "gateway/RequestLog.h"
#include "gateway/SoapResponseWriter.h"

namespace gateway {

inline constexpr const char* kServicePath = "/wsMetaInfo/mnPrices.asmx";
inline constexpr const char* kStatusPath = "/status";
inline constexpr const char* kXmlContentType = "text/xml; charset=utf-8";
inline constexpr const char* kCsvContentType = "text/csv; charset=utf-8";

// How the SOAP calls are answered: the production answer, or the test faults
// wrapped around it.
class AnswerPath {
public:
    virtual ~AnswerPath() = default;
    // At the head of a call, before its body is read.
    virtual void Begin(HttpRequest&) {}
    virtual HttpReply Answer(HttpRequest& request) = 0;
};

// What each request is answered: POST of SOAP calls to the service path,
// GET of its WSDL with "?wsdl", GET /status for the source's state, GET
// /history?pair=EURUSD&days=90 for a pair's days when a history is kept; 404
// and 405 for the rest. The calls go into the request log.
class Routes : public HttpHandler {
public:
    Routes(const SharedSource& source, const SoapResponseWriter& writer,
           std::function<std::string()> endpointUrl, RequestLog& log, AnswerPath& answers);

    // Where the calls go from the next request on (not owned).
    void SetAnswerPath(AnswerPath& answers) { m_answers = &answers; }
    // The history GET /history answers from (not owned; null: none, 404).
    void SetHistory(const RatesHistory* history) { m_history = history; }

    std::optional<HttpReply> AnswerHead(HttpRequest& request) override;
    HttpReply Answer(HttpRequest& request) override;
    void Answered(HttpRequest& request, int status) override;

private:
    HttpReply AnswerGet(const HttpRequest& request) const;
    HttpReply AnswerHistory(const HttpRequest& request, const RatesHistory& history) const;

    const SharedSource& m_source;
    const SoapResponseWriter& m_writer;
    std::function<std::string()> m_endpointUrl;
    RequestLog& m_log;
    std::atomic<AnswerPath*> m_answers;
    std::atomic<const RatesHistory*> m_history{nullptr};
};

} // namespace gateway
