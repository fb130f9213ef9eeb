#include "gateway/Routes.h"

#include <algorithm>
#include <microhttpd.h>
#include <string_view>
#include <utility>

namespace gateway {

namespace {

constexpr const char* kJsonContentType = "application/json";

// The path of a request target, in origin form or, as a proxy is asked, in
// absolute form ("http://host/path").
std::string_view TargetPath(std::string_view target) {
    target = target.substr(0, target.find('?'));
    for (std::string_view scheme : {"http://", "https://"}) {
        if (target.size() >= scheme.size() &&
            std::equal(scheme.begin(), scheme.end(), target.begin(), [](char a, char b) {
                return a == (b >= 'A' && b <= 'Z' ? static_cast<char>(b - 'A' + 'a') : b);
            })) {
            const std::size_t slash = target.find('/', scheme.size());
            return slash == std::string_view::npos ? std::string_view("/") : target.substr(slash);
        }
    }
    return target;
}

bool IsCall(const LoggedRequest& seen) {
    return seen.method == "POST" && TargetPath(seen.target) == kServicePath;
}

} // namespace

Routes::Routes(const SharedSource& source, const SoapResponseWriter& writer,
               std::function<std::string()> endpointUrl, RequestLog& log, AnswerPath& answers)
    : m_source(source)
    , m_writer(writer)
    , m_endpointUrl(std::move(endpointUrl))
    , m_log(log)
    , m_answers(&answers) {}

std::optional<HttpReply> Routes::AnswerHead(HttpRequest& request) {
    if (IsCall(request.seen)) {
        m_answers.load()->Begin(request);
        return std::nullopt;
    }
    const bool service = TargetPath(request.seen.target) == kServicePath;
    HttpReply reply;
    reply.status = service ? MHD_HTTP_METHOD_NOT_ALLOWED : MHD_HTTP_NOT_FOUND;
    if (service) {
        reply.headers.emplace_back(MHD_HTTP_HEADER_ALLOW, "GET, HEAD, POST");
    }
    return reply;
}

HttpReply Routes::Answer(HttpRequest& request) {
    if (IsCall(request.seen)) {
        return m_answers.load()->Answer(request);
    }
    return AnswerGet(request);
}

HttpReply Routes::AnswerGet(const HttpRequest& request) const {
    const std::string_view path = TargetPath(request.seen.target);
    HttpReply reply;
    reply.status = MHD_HTTP_OK;
    if (path == kServicePath && std::find(request.arguments.begin(), request.arguments.end(),
                                          "wsdl") != request.arguments.end()) {
        reply.body = m_writer.ServiceDescription(request.localAddress.empty()
                                                     ? m_endpointUrl()
                                                     : "http://" + request.localAddress +
                                                           std::string(kServicePath));
        reply.contentType = kXmlContentType;
    } else if (path == kStatusPath) {
        reply.body = m_source.StatusJson() + "\n";
        reply.contentType = kJsonContentType;
    } else {
        reply.status = MHD_HTTP_NOT_FOUND;
    }
    return reply;
}

void Routes::Answered(HttpRequest& request, int status) {
    if (!IsCall(request.seen)) {
        return;
    }
    request.seen.status = status;
    request.seen.body = std::move(request.body);
    m_log.Record(std::move(request.seen));
}

} // namespace gateway
