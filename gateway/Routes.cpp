/*
 * Decides from method and path what a request is answered. AnswerHead meets a request first: a
 * POST to the service path is announced to the answer path and let through with nullopt, while the
 * rest get a 404 or 405 there. Answer then passes calls to the answer path and leaves other
 * requests to AnswerGet, which picks the WSDL, the status or a pair's history. Answered comes
 * last, because it moves the request's contents into the log. The answer path and the history sit
 * in atomic pointers, so they can be exchanged while requests are being served.
 */
#include "gateway/Routes.h"

#include <algorithm>
#include <microhttpd.h>
#include <optional>
#include <string_view>
#include <utility>
#include <variant>

#include "base/WholeNumber.h"
#include "quotes/HistoryAddress.h"
#include "rates/CurrencyCodes.h"

namespace gateway {

namespace {

constexpr const char* kJsonContentType = "application/json";
constexpr const char* kTextContentType = "text/plain; charset=utf-8";
constexpr std::size_t kCodeLength = 3;

// The path of a request target, in origin form or, as a proxy is asked, in
// absolute form ("http://host/path").
std::string_view TargetPath(std::string_view target) {
    // Without a '?' find gives npos, and substr then keeps the whole target.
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

// A query that has passed every check of ReadHistoryQuery: two known codes run together, and a
// span from 1 to RatesHistory::kMaxSpan.
struct HistoryQuery {
    std::string pair;
    int days = 0;
};

bool IsCurrency(std::string_view code) {
    return std::find(rates::kCurrencyCodes.begin(), rates::kCurrencyCodes.end(), code) !=
           rates::kCurrencyCodes.end();
}

// The pair and the span of /history?pair=EURUSD&days=90, or why not. Both
// once each and nothing else; the reasons name no text of the request's, so
// that nothing of the caller's is echoed.
std::variant<HistoryQuery, std::string> ReadHistoryQuery(std::string_view target) {
    const std::size_t mark = target.find('?');
    std::string_view query =
        mark == std::string_view::npos ? std::string_view() : target.substr(mark + 1);
    std::optional<std::string_view> pair;
    std::optional<std::string_view> days;
    // Each round cuts one parameter off the front, so "pair=EURUSD&days=90" leaves "days=90" for
    // the second. An empty parameter, as in "&&", has no '=' and is refused; a single '&' at the
    // end leaves nothing and ends the loop. Values are taken as written, without percent-decoding.
    while (!query.empty()) {
        const std::size_t end = query.find('&');
        const std::string_view parameter = query.substr(0, end);
        query = end == std::string_view::npos ? std::string_view() : query.substr(end + 1);
        const std::size_t equals = parameter.find('=');
        if (equals == std::string_view::npos) {
            return std::string("a parameter without a value");
        }
        const std::string_view name = parameter.substr(0, equals);
        // Points at the variable the parameter fills; names must match exactly, capitals included.
        std::optional<std::string_view>* slot = name == "pair"   ? &pair
                                                : name == "days" ? &days
                                                                 : nullptr;
        if (slot == nullptr) {
            return std::string("an unknown parameter: only pair and days are taken");
        }
        // Whether the optional is set counts, not its text, so "pair=&pair=EURUSD" is a repeat as
        // well. The name put into the reason can only be "pair" or "days" here.
        if (*slot) {
            return std::string(name) + " is given twice";
        }
        *slot = parameter.substr(equals + 1);
    }
    if (!pair || !days) {
        return std::string("the history takes pair and days, e.g. ?pair=EURUSD&days=90");
    }
    // The length is compared first: substr throws when it starts beyond the end, which a pair of
    // under three characters would cause. "EURUSD" is checked as "EUR" and "USD"; nothing asks
    // that the two differ.
    if (pair->size() != 2 * kCodeLength || !IsCurrency(pair->substr(0, kCodeLength)) ||
        !IsCurrency(pair->substr(kCodeLength))) {
        return std::string("unknown pair: two of the 18 currency codes in capitals, e.g. EURUSD");
    }
    const std::optional<int> span = base::WholeNumber<int>(*days, 1, RatesHistory::kMaxSpan);
    if (!span) {
        return "days takes a whole number from 1 to " + std::to_string(RatesHistory::kMaxSpan);
    }
    // The pair is copied, since the view points into the request's target.
    return HistoryQuery{std::string(*pair), *span};
}

// The query plays no part, so a POST to the service path with "?x=1" is a call too. AnswerHead,
// Answer and Answered all rely on this test, so the method and target must stay unchanged between
// them.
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

// A GET arriving here would get a 405 for the service path, so GETs have to go to Answer directly.
std::optional<HttpReply> Routes::AnswerHead(HttpRequest& request) {
    if (IsCall(request.seen)) {
        m_answers.load()->Begin(request);
        return std::nullopt;
    }
    const std::string_view path = TargetPath(request.seen.target);
    const bool service = path == kServicePath;
    // Without a history its path counts as unknown and gets a 404, as in AnswerGet.
    const bool history = path == quotes::kHistoryPath && m_history.load() != nullptr;
    HttpReply reply;
    reply.status = service || history ? MHD_HTTP_METHOD_NOT_ALLOWED : MHD_HTTP_NOT_FOUND;
    if (service) {
        reply.headers.emplace_back(MHD_HTTP_HEADER_ALLOW, "GET, HEAD, POST");
    } else if (history) {
        reply.headers.emplace_back(MHD_HTTP_HEADER_ALLOW, "GET, HEAD");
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
    // A GET of the service path without the "wsdl" argument matches no branch below either and
    // ends as a 404.
    if (path == kServicePath && std::find(request.arguments.begin(), request.arguments.end(),
                                          "wsdl") != request.arguments.end()) {
        // The address the request came in on goes into the description, so that the client is sent
        // back to where it reached the server; the configured URL serves only when that address is
        // not known.
        reply.body = m_writer.ServiceDescription(request.localAddress.empty()
                                                     ? m_endpointUrl()
                                                     : "http://" + request.localAddress +
                                                           std::string(kServicePath));
        reply.contentType = kXmlContentType;
    } else if (path == kStatusPath) {
        reply.body = m_source.StatusJson() + "\n";
        reply.contentType = kJsonContentType;
    } else if (const RatesHistory* history = m_history.load();
               history != nullptr && path == quotes::kHistoryPath) {
        // The pointer was loaded once in the condition, so the history tested for null is the one
        // used, even if SetHistory changes it meanwhile.
        return AnswerHistory(request, *history);
    } else {
        reply.status = MHD_HTTP_NOT_FOUND;
    }
    return reply;
}

// At most a year of short lines, from days kept in memory: the answer is
// bounded in size and time whatever is asked.
HttpReply Routes::AnswerHistory(const HttpRequest& request, const RatesHistory& history) const {
    HttpReply reply;
    const std::variant<HistoryQuery, std::string> query = ReadHistoryQuery(request.seen.target);
    if (const std::string* reason = std::get_if<std::string>(&query)) {
        reply.status = MHD_HTTP_BAD_REQUEST;
        reply.body = *reason + "\n";
        reply.contentType = kTextContentType;
        return reply;
    }
    // A reason has returned above, so the variant holds a HistoryQuery here and get cannot throw.
    const HistoryQuery& asked = std::get<HistoryQuery>(query);
    reply.status = MHD_HTTP_OK;
    reply.body = history.PairLines(asked.pair, asked.days);
    reply.contentType = kCsvContentType;
    return reply;
}

// Status and body go into the record before it is moved to the log. Afterwards neither the body
// nor the seen part of the request may be relied on, which is why the IsCall test stands first.
void Routes::Answered(HttpRequest& request, int status) {
    if (!IsCall(request.seen)) {
        return;
    }
    request.seen.status = status;
    request.seen.body = std::move(request.body);
    m_log.Record(std::move(request.seen));
}

} // namespace gateway
