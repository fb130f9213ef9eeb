/*
 * Carries one HTTP exchange at a time over libcurl, either a POST with a SOAP action or a plain
 * GET of the same endpoint. Execute() and Get() mark the call as under way and hand over to
 * Send(), which connects if there is no handle yet and repeats Perform() for as long as
 * AskForCredentials() obtains a login. Perform() sets what belongs to one sending and lets
 * Curl::Transfer() drive it, while libcurl's callbacks fill the Exchange on Send()'s stack. The
 * easy and multi handles stay between calls and are dropped on failure; logins and settings live
 * outside them and are applied again to a new handle. An endpoint has to be set before the first
 * call.
 */
#include "quotes/HttpTransport.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <vector>

#include <curl/curl.h>

#include "base/CurlEasy.h"
#include "base/CurlGlobal.h"
#include "base/Deadlines.h"
#include "quotes/AsciiText.h"
#include "quotes/RatesProvenance.h"
#include "quotes/ServiceErrors.h"

namespace quotes {

namespace {

// Finite defaults where the settings say 0: a refused or silent server must
// never hang the window.
constexpr long kDefaultConnectTimeoutMs = base::kConnectDeadline.count();
// Used when the send and the receive time-out are both 0; one of them above 0 is enough to replace
// it.
constexpr long kDefaultStallSeconds = 30;
constexpr long kDefaultTotalTimeoutMs =
    std::chrono::milliseconds(base::kDefaultRequestDeadline).count();
// Below this many bytes per second for the stall time, the exchange is abandoned.
constexpr long kStallSpeedLimit = 1;
// The header is the server's text and gets quoted in error messages, so its length is bounded.
constexpr std::size_t kMaxContentTypeLength = 256;
// A 3xx that arrives as the final answer counts as an error too.
constexpr long kFirstStatusError = 300;
// SOAP 1.1 over HTTP delivers its faults with status 500, so this status goes on to the caller
// with its body.
constexpr long kServerErrorWithFault = 500;
constexpr long kUnauthorized = 401;
constexpr long kProxyAuthRequired = 407;

using MultiHandle = std::unique_ptr<CURLM, decltype(&curl_multi_cleanup)>;
using HeaderList = std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)>;

// Serves only to choose the wording of the error for a URL that did not parse.
constexpr std::array<std::string_view, 2> kHttpSchemes = {"http://", "https://"};

[[noreturn]] void ThrowInvalidUrl(const std::string& url, bool parsed) {
    const std::string shown = parsed ? UrlWithoutUserInfo(url) : UnparsedUrlWithoutUserInfo(url);
    for (const std::string_view scheme : kHttpSchemes) {
        if (!parsed && ascii::StartsWithIgnoringCase(url, scheme)) {
            throw InvalidUrlError("Invalid url '" + shown + "' - the URL cannot be parsed");
        }
    }
    throw InvalidUrlError("Invalid url '" + shown + "' - only supports 'http' and 'https' schemes");
}

// Zero and negative settings both give the fallback, so libcurl is not handed a 0, which it would
// take as "use your own default" or "no limit".
long MillisecondsOr(std::chrono::milliseconds setting, long fallback) {
    return setting.count() > 0 ? static_cast<long>(setting.count()) : fallback;
}

std::string_view TrimLineEnd(std::string_view text) {
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) {
        text.remove_suffix(1);
    }
    return text;
}

// "HTTP 503 Service Unavailable"; the reason phrase is optional (HTTP/2 has none).
std::string StatusLine(long statusCode, const std::string& reasonPhrase) {
    std::string line = "HTTP " + std::to_string(statusCode);
    if (!reasonPhrase.empty()) {
        line.append(" ").append(reasonPhrase);
    }
    return line;
}

// The character right after the name must be the colon, so a longer header that merely begins with
// the same name does not match. The size test comes first because it makes that index valid.
bool IsHeader(std::string_view line, std::string_view name) {
    return line.size() > name.size() && line[name.size()] == ':' &&
           ascii::StartsWithIgnoringCase(line, name);
}

// The value after "Name:", without the blanks around it.
std::string_view HeaderValue(std::string_view line, std::string_view name) {
    // Relies on IsHeader() having matched the same line and name: the line then holds at least the
    // name and the colon, and substr() cannot throw.
    std::string_view value = line.substr(name.size() + 1);
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!value.empty() && blank(value.front())) {
        value.remove_prefix(1);
    }
    while (!value.empty() && blank(value.back())) {
        value.remove_suffix(1);
    }
    return value;
}

// Searches a lower-case copy but cuts from the original, so the realm keeps its capitals. In
// `Basic realm="Rates"` the match starts at 6, the value at 6 + 7 = 13, and the quote at 18 ends
// it after five characters. Without a quoted realm the result is empty; without a closing quote it
// is the rest of the line.
std::string RealmOf(std::string_view challenge) {
    static constexpr std::string_view kRealm = "realm=\"";
    const std::string lower = ascii::ToLower(challenge);
    const auto start = lower.find(kRealm);
    if (start == std::string::npos) {
        return {};
    }
    const auto valueStart = start + kRealm.size();
    const auto end = challenge.find('"', valueStart);
    return std::string(challenge.substr(
        valueStart, end == std::string_view::npos ? std::string_view::npos : end - valueStart));
}

} // namespace

// Per-call state shared with libcurl's callbacks.
struct HttpTransport::Exchange {
    // A view of the caller's text, which has to stay alive and unchanged until Send() returns,
    // because a login can make the body go out again.
    std::string_view request;
    // What is left of the request's deadline; each sending spends of it.
    std::chrono::milliseconds timeLeft{0};
    // How far Read() has got in the request. Seek() moves it when libcurl rewinds, and Perform()
    // sets it to 0 before each sending.
    std::size_t sent = 0;
    base::CappedBody response;
    std::string reasonPhrase;
    std::string serverRealm;
    std::string proxyRealm;
    // The rates' provenance of the response under way, and how many lines
    // gave it: one that is too long, or two of them, say nothing.
    std::optional<std::string> provenance;
    int provenanceLines = 0;
    // libcurl's message when the proxy asked for a login to open the tunnel
    // to an https endpoint: a 407 that comes as a failed transfer.
    std::optional<std::string> tunnelRefused;

    // Feeds bodies larger than kMaxSinglePostSize; smaller ones go to libcurl as one block. With a
    // large enough buffer, 70,000 bytes leave as 32,768, 32,768 and 4,464. The next call returns
    // 0, which libcurl takes as the end of the body.
    static std::size_t Read(char* buffer, std::size_t size, std::size_t count, void* data) {
        auto* self = static_cast<Exchange*>(data);
        const std::size_t piece =
            std::min({size * count, kMaxSinglePostSize, self->request.size() - self->sent});
        std::memcpy(buffer, self->request.data() + self->sent, piece);
        self->sent += piece;
        return piece;
    }

    // libcurl rewinds the body when it has to send it again (authentication).
    static int Seek(void* data, curl_off_t offset, int origin) {
        auto* self = static_cast<Exchange*>(data);
        // An offset equal to the size is valid and means that nothing is left to send. CANTSEEK,
        // unlike a plain failure, leaves libcurl free to look for another way.
        if (origin != SEEK_SET || offset < 0 ||
            static_cast<std::size_t>(offset) > self->request.size()) {
            return CURL_SEEKFUNC_CANTSEEK;
        }
        self->sent = static_cast<std::size_t>(offset);
        return CURL_SEEKFUNC_OK;
    }

    // libcurl calls this once per header line, for interim responses as well as the final one. The
    // fields reset on a status line therefore end up describing the last response.
    static std::size_t Header(char* buffer, std::size_t size, std::size_t count, void* data) {
        auto* self = static_cast<Exchange*>(data);
        // The buffer is not null-terminated, so its length has to come from the two counts.
        const std::string_view line = TrimLineEnd(std::string_view(buffer, size * count));
        if (ascii::StartsWithIgnoringCase(line, "http/")) {
            // A new response (after a 100 Continue, a redirect or an auth retry).
            self->reasonPhrase.clear();
            self->provenance.reset();
            self->provenanceLines = 0;
            // In "HTTP/1.1 503 Service Unavailable" the spaces are at 8 and 12, so the phrase
            // starts at 13. A line without a second space leaves the phrase empty.
            const auto codeStart = line.find(' ');
            const auto reasonStart =
                codeStart == std::string_view::npos ? codeStart : line.find(' ', codeStart + 1);
            if (reasonStart != std::string_view::npos) {
                self->reasonPhrase = std::string(line.substr(reasonStart + 1));
            }
        } else if (ascii::StartsWithIgnoringCase(line, "www-authenticate:")) {
            self->serverRealm = RealmOf(line);
        } else if (ascii::StartsWithIgnoringCase(line, "proxy-authenticate:")) {
            self->proxyRealm = RealmOf(line);
        } else if (IsHeader(line, kRatesProvenanceHeader)) {
            // Counted before the length is checked, so an over-long line followed by a short one
            // still makes two and Send() discards both. A single over-long line counts as one but
            // leaves the value unset.
            ++self->provenanceLines;
            const std::string_view value = HeaderValue(line, kRatesProvenanceHeader);
            if (value.size() <= kMaxRatesProvenanceLength) {
                self->provenance = std::string(value);
            }
        }
        // Any other number than the one received would make libcurl abort the transfer.
        return size * count;
    }
};

// Keeps a reference to its owner for the hook and the error texts, which holds because the
// transport can be neither copied nor moved. The easy handle is declared after the multi handle
// and so is destroyed before it, the same order as in Disconnect().
struct HttpTransport::Curl {
    explicit Curl(const HttpTransport& owner)
        : transport(owner) {}

    void SetOrThrow(CURLcode code) const;
    CURLcode Transfer();

    const HttpTransport& transport;
    // CURLAUTH_ANY until a challenge has shown which methods are offered. Both masks outlive
    // Disconnect(), so a new handle can use the stored login straight away.
    long serverAuthMethods = CURLAUTH_ANY;
    long proxyAuthMethods = CURLAUTH_ANY;
    // The multi handle drives the easy one so that the wait hook can run;
    // it holds the open connection between calls.
    MultiHandle multi{nullptr, &curl_multi_cleanup};
    std::unique_ptr<base::CurlEasy> easy;
};

// Lets libcurl split the URL and then applies the rule on schemes. CURLU_NON_SUPPORT_SCHEME makes
// a scheme libcurl does not know still parse, so that it is refused for its scheme and not as
// unreadable.
Endpoint ParseEndpoint(const std::string& url) {
    // This function can run without any transport, so it cannot count on the constructor's
    // initialization.
    base::EnsureCurlGlobal();
    base::CurlUrl parsed(curl_url());
    if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(),
                                CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK) {
        ThrowInvalidUrl(url, false);
    }
    Endpoint endpoint;
    endpoint.url = url;
    endpoint.shownUrl = UrlWithoutUserInfo(url);
    // Lower case here lets later code, such as ProxyInUse(), compare the scheme directly.
    endpoint.scheme = ascii::ToLower(base::UrlPart(parsed.get(), CURLUPART_SCHEME, 0));
    if (endpoint.scheme != "http" && endpoint.scheme != "https") {
        ThrowInvalidUrl(url, true);
    }
    endpoint.host = base::UrlPart(parsed.get(), CURLUPART_HOST, 0);
    // With CURLU_DEFAULT_PORT a URL without a port yields its scheme's, 80 or 443, so stoi() has
    // digits to read once the scheme check has passed.
    endpoint.port = std::stoi(base::UrlPart(parsed.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT));
    endpoint.path = base::UrlPart(parsed.get(), CURLUPART_PATH, 0);
    // libcurl gives the query without its question mark: "/a?b=1" comes as "/a" and "b=1" and is
    // joined again here.
    const std::string query = base::UrlPart(parsed.get(), CURLUPART_QUERY, 0);
    if (!query.empty()) {
        endpoint.path += "?" + query;
    }
    return endpoint;
}

// Curl's constructor only stores the reference to this object, which is not fully built yet.
// libcurl is initialized in the body, before a handle can be created.
HttpTransport::HttpTransport()
    : m_curl(std::make_unique<Curl>(*this)) {
    base::EnsureCurlGlobal();
}

// Defined here because unique_ptr needs the complete Curl type to delete it, and the header only
// declares it.
HttpTransport::~HttpTransport() = default;

// Parses before it changes anything, so a bad URL leaves the old endpoint, connection and login in
// place. The handle has to go because Connect() gives the URL only to a new one.
void HttpTransport::SetEndpoint(const std::string& url) {
    RefuseDuringCall("The endpoint cannot change");
    Endpoint endpoint = ParseEndpoint(url);
    Disconnect();
    // Credentials belong to the server they were typed for.
    m_serverCredentials.reset();
    m_endpoint = std::move(endpoint);
}

// Time-outs and proxy are set on the handle in Connect(), so the old handle is dropped for the
// next call to pick up the new values.
void HttpTransport::SetSettings(const TransportSettings& settings) {
    RefuseDuringCall("The transport settings cannot change");
    Disconnect();
    // Proxy credentials belong to the proxy they were typed for.
    if (settings.proxyServer != m_settings.proxyServer ||
        settings.proxyBypass != m_settings.proxyBypass) {
        m_proxyCredentials.reset();
        // The narrowed mask came from the former proxy's offer, and another proxy may offer
        // different methods.
        m_curl->proxyAuthMethods = CURLAUTH_ANY;
    }
    m_settings = settings;
}

// Allowed during a call: AskForCredentials() runs a copy, so a prompt may replace itself.
void HttpTransport::SetCredentialPrompt(CredentialPrompt prompt) {
    m_prompt = std::move(prompt);
}

// Transfer() runs the stored hook itself, not a copy, so a hook must not replace itself while it
// runs.
void HttpTransport::SetWaitHook(WaitHook hook) {
    m_waitHook = std::move(hook);
}

void HttpTransport::RefuseDuringCall(std::string_view what) const {
    if (m_inCall) {
        throw Failure(std::string(what) + " while a call is under way");
    }
}

// Builds the error and leaves the throwing to the caller. It reads m_get and m_soapAction, so a
// call sets both before anything in it can fail.
TransportError HttpTransport::Failure(std::string_view message) const {
    if (m_get) {
        return TransportError(std::string(message) + " - URL:" + m_endpoint.shownUrl);
    }
    return TransportError(std::string(message) + " - URL:" + m_endpoint.shownUrl +
                          " - SOAPAction:" + (m_soapAction.empty() ? "\"\"" : m_soapAction));
}

// Tells whether a handle exists, not whether a socket is open: the server may have closed an idle
// connection meanwhile.
bool HttpTransport::connected() const {
    return m_curl->easy != nullptr;
}

// Turns a refused option into the transport's own error, which names the URL and action of the
// call.
void HttpTransport::Curl::SetOrThrow(CURLcode code) const {
    if (code != CURLE_OK) {
        throw transport.Failure(curl_easy_strerror(code));
    }
}

// Creates the handles and sets the options that hold for their whole life; nothing goes over the
// network yet. The handles are built in locals and stored at the end, so a throw on the way leaves
// the transport unconnected.
void HttpTransport::Connect() {
    if (m_curl->easy) {
        return;
    }
    MultiHandle multi(curl_multi_init(), &curl_multi_cleanup);
    if (!multi) {
        throw Failure("libcurl could not create a handle");
    }
    std::unique_ptr<base::CurlEasy> easy;
    try {
        easy = std::make_unique<base::CurlEasy>();
    } catch (const std::runtime_error& error) {
        throw Failure(error.what());
    }
    CURL* curl = easy->get();
    const long connectTimeout = MillisecondsOr(m_settings.connectTimeout, kDefaultConnectTimeoutMs);
    // libcurl has one stall limit for both directions, in whole seconds, so the longer time-out
    // counts and is rounded up: 1,500 ms becomes 2 s. Rounding down would turn 500 ms into 0,
    // which switches the check off.
    const auto idleLimit = std::max(m_settings.sendTimeout, m_settings.receiveTimeout);
    const long stallSeconds =
        idleLimit.count() > 0
            ? static_cast<long>(std::chrono::ceil<std::chrono::seconds>(idleLimit).count())
            : kDefaultStallSeconds;
    m_curl->SetOrThrow(curl_easy_setopt(curl, CURLOPT_URL, m_endpoint.url.c_str()));
    m_curl->SetOrThrow(curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1));
    m_curl->SetOrThrow(curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, connectTimeout));
    m_curl->SetOrThrow(curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, kStallSpeedLimit));
    m_curl->SetOrThrow(curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, stallSeconds));
    // An empty proxy string would tell libcurl to use no proxy at all, so the option stays unset
    // and the environment variables apply.
    if (!m_settings.proxyServer.empty()) {
        m_curl->SetOrThrow(curl_easy_setopt(curl, CURLOPT_PROXY, m_settings.proxyServer.c_str()));
        // Set even when empty, because an empty list overrides the no_proxy environment variable:
        // a configured proxy follows the configured bypass alone.
        m_curl->SetOrThrow(curl_easy_setopt(curl, CURLOPT_NOPROXY, m_settings.proxyBypass.c_str()));
    }
    m_curl->multi = std::move(multi);
    m_curl->easy = std::move(easy);
}

// Does nothing when no handle exists. Stored logins stay, so the next call connects again without
// asking.
void HttpTransport::Disconnect() {
    // The connection lives in the multi handle's cache: it closes with it.
    m_curl->easy.reset();
    m_curl->multi.reset();
}

// curl_easy_perform's loop, with the wait hook between two waits.
CURLcode HttpTransport::Curl::Transfer() {
    CURLM* multi = this->multi.get();
    CURL* curl = easy->get();
    // The handle is attached for one sending only; the connection remains in the multi handle's
    // cache when it is detached.
    if (const CURLMcode code = curl_multi_add_handle(multi, curl); code != CURLM_OK) {
        throw transport.Failure(curl_multi_strerror(code));
    }
    // Detaches the handle on every way out, including an exception from the hook. A handle left
    // attached would be refused by the next curl_multi_add_handle().
    struct Removal {
        CURLM* multi;
        CURL* curl;
        ~Removal() { curl_multi_remove_handle(multi, curl); }
    } removal{multi, curl};
    // Without a hook, libcurl's own timers alone decide how long to wait.
    const int waitMs = transport.m_waitHook ? static_cast<int>(kWaitHookInterval.count()) : 1000;
    const auto start = std::chrono::steady_clock::now();
    int running = 1;
    while (true) {
        if (const CURLMcode code = curl_multi_perform(multi, &running); code != CURLM_OK) {
            throw transport.Failure(curl_multi_strerror(code));
        }
        if (running == 0) {
            break;
        }
        // Runs before each wait, the first included, with the time since this sending began; an
        // earlier sending of the same request is not counted.
        if (transport.m_waitHook) {
            transport.m_waitHook(std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::steady_clock::now() - start));
        }
        // waitMs is an upper bound: activity on a socket or a libcurl timer ends the wait sooner.
        // Unlike curl_multi_wait(), this also waits when there is no socket to watch yet, so the
        // loop does not spin.
        if (const CURLMcode code = curl_multi_poll(multi, nullptr, 0, waitMs, nullptr);
            code != CURLM_OK) {
            throw transport.Failure(curl_multi_strerror(code));
        }
    }
    int queued = 0;
    while (const CURLMsg* message = curl_multi_info_read(multi, &queued)) {
        if (message->msg == CURLMSG_DONE && message->easy_handle == curl) {
            // The result is copied before Removal runs, which matters because the message does not
            // outlive the handle's removal.
            return message->data.result;
        }
    }
    throw transport.Failure("libcurl ended the transfer without a result");
}

// Does one sending and charges its time to the exchange. A failed transfer throws, except a 407
// while opening the tunnel, which is noted in tunnelRefused so that Send() can ask for a login.
void HttpTransport::Perform(Exchange& exchange) {
    CURL* curl = m_curl->easy->get();
    HeaderList headers(nullptr, &curl_slist_free_all);
    // SOAPAction goes before Content-Type; an empty action is sent as "".
    // Blank "Accept:" and "Expect:" stop libcurl adding its own.
    const std::vector<std::string> lines =
        m_get ? std::vector<std::string>{"Accept: text/csv, text/plain"}
              : std::vector<std::string>{"SOAPAction: \"" + m_soapAction + "\"",
                                         "Content-Type: text/xml", "Accept:", "Expect:"};
    for (const std::string& line : lines) {
        // A failed append leaves the old list as it was and still owned by headers, so the throw
        // frees it.
        curl_slist* extended = curl_slist_append(headers.get(), line.c_str());
        if (extended == nullptr) {
            throw Failure("libcurl could not build the request head");
        }
        // The extended list begins with the old one and frees it with itself.
        static_cast<void>(headers.release());
        headers.reset(extended);
    }
    // A body of exactly 32,768 bytes still goes as one block; from 32,769 on libcurl asks Read()
    // for it.
    const bool inPieces = exchange.request.size() > kMaxSinglePostSize;
    m_curl->SetOrThrow(curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.get()));
    if (m_get) {
        // The handle may have done a POST before, so the method is set explicitly for each
        // sending.
        m_curl->SetOrThrow(curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L));
    } else {
        m_curl->SetOrThrow(curl_easy_setopt(curl, CURLOPT_POST, 1L));
        // The request is a view without a terminating zero; without the size libcurl would measure
        // it with strlen().
        m_curl->SetOrThrow(curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE,
                                            static_cast<curl_off_t>(exchange.request.size())));
        // libcurl keeps this pointer and makes no copy. A null pointer makes it call the read
        // function instead.
        m_curl->SetOrThrow(curl_easy_setopt(curl, CURLOPT_POSTFIELDS,
                                            inPieces ? nullptr : exchange.request.data()));
    }
    m_curl->SetOrThrow(curl_easy_setopt(curl, CURLOPT_READFUNCTION, &Exchange::Read));
    // These pointers lead to the Exchange on Send()'s stack, so they are set afresh for each
    // sending and must not be used after it.
    m_curl->SetOrThrow(curl_easy_setopt(curl, CURLOPT_READDATA, &exchange));
    m_curl->SetOrThrow(curl_easy_setopt(curl, CURLOPT_SEEKFUNCTION, &Exchange::Seek));
    m_curl->SetOrThrow(curl_easy_setopt(curl, CURLOPT_SEEKDATA, &exchange));
    m_curl->SetOrThrow(curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &base::CappedBody::Collect));
    m_curl->SetOrThrow(curl_easy_setopt(curl, CURLOPT_WRITEDATA, &exchange.response));
    m_curl->SetOrThrow(curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &Exchange::Header));
    m_curl->SetOrThrow(curl_easy_setopt(curl, CURLOPT_HEADERDATA, &exchange));
    // Set on each sending because the login may have just been typed, or the handle may be new and
    // know nothing of an earlier one.
    if (m_serverCredentials) {
        m_curl->SetOrThrow(curl_easy_setopt(curl, CURLOPT_HTTPAUTH, m_curl->serverAuthMethods));
        m_curl->SetOrThrow(
            curl_easy_setopt(curl, CURLOPT_USERNAME, m_serverCredentials->userName.c_str()));
        m_curl->SetOrThrow(
            curl_easy_setopt(curl, CURLOPT_PASSWORD, m_serverCredentials->password.c_str()));
    }
    if (m_proxyCredentials) {
        m_curl->SetOrThrow(curl_easy_setopt(curl, CURLOPT_PROXYAUTH, m_curl->proxyAuthMethods));
        m_curl->SetOrThrow(
            curl_easy_setopt(curl, CURLOPT_PROXYUSERNAME, m_proxyCredentials->userName.c_str()));
        m_curl->SetOrThrow(
            curl_easy_setopt(curl, CURLOPT_PROXYPASSWORD, m_proxyCredentials->password.c_str()));
    }
    // Has to come before the option below: libcurl reads a time-out of 0 as no limit, so a spent
    // deadline would become an endless one.
    if (exchange.timeLeft.count() <= 0) {
        throw Failure("Operation timed out: the request's deadline has passed");
    }
    m_curl->SetOrThrow(
        curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(exchange.timeLeft.count())));
    // A repeated sending starts from the first byte again, and the body of the refused answer must
    // not end up in front of the final one.
    exchange.sent = 0;
    exchange.response.bytes.clear();
    m_curl->easy->ClearMessage();
    const auto start = std::chrono::steady_clock::now();
    const CURLcode result = m_curl->Transfer();
    // Rounded up, so even a very short sending costs 1 ms: with 10,000 ms left, one of 1,200.3 ms
    // leaves 8,799. The clock runs around Transfer() alone, which keeps the time in the prompt out
    // of it.
    exchange.timeLeft -=
        std::chrono::ceil<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    // The list dies with this call; never leave libcurl pointing at it.
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, nullptr);
    exchange.tunnelRefused.reset();
    if (result != CURLE_OK) {
        // When the size bound ended the transfer, libcurl's own message would not name the limit
        // as the cause.
        const std::string tooLarge =
            "Response larger than " + std::to_string(exchange.response.maxBytes) + " bytes";
        const std::string message =
            exchange.response.tooLarge ? tooLarge : m_curl->easy->Message(result);
        // Stays 0 when no tunnel was requested. The ordinary response code would not show the
        // proxy's refusal, as the endpoint itself has not answered.
        long connectCode = 0;
        curl_easy_getinfo(curl, CURLINFO_HTTP_CONNECTCODE, &connectCode);
        if (connectCode == kProxyAuthRequired && !exchange.response.tooLarge) {
            exchange.tunnelRefused = std::string(message);
            return;
        }
        throw Failure(message);
    }
}

// Returns true when the request should be sent again with a new login and false when the answer is
// final. Without a prompt a 401 is final too: Execute() then throws for it and Get() returns it.
bool HttpTransport::AskForCredentials(const Exchange& exchange, long statusCode, int& promptsLeft) {
    const bool proxy = statusCode == kProxyAuthRequired;
    if ((statusCode != kUnauthorized && !proxy) || !m_prompt) {
        return false;
    }
    // A server that refuses every login, with a prompt that answers at once,
    // would otherwise keep the call going for ever.
    if (promptsLeft == 0) {
        throw AbortError();
    }
    --promptsLeft;
    long offered = 0;
    curl_easy_getinfo(m_curl->easy->get(),
                      proxy ? CURLINFO_PROXYAUTH_AVAIL : CURLINFO_HTTPAUTH_AVAIL, &offered);
    // A copy: the prompt may replace the transport's prompt while it runs.
    const CredentialPrompt prompt = m_prompt;
    // The prompt may run an event loop from which the transport is called again; m_inCall is still
    // set then, so such a call is refused.
    std::optional<Credentials> credentials = prompt(
        AuthChallenge{m_endpoint.shownUrl, proxy ? exchange.proxyRealm : exchange.serverRealm,
                      proxy, proxy ? ProxyInUse() : std::string()});
    // Cancelling ends the whole call, and Send() drops the connection as the exception passes.
    if (!credentials) {
        throw AbortError();
    }
    // Answer with the methods the server offered, so libcurl sends the
    // credentials at once instead of probing first.
    const long methods = offered != 0 ? offered : static_cast<long>(CURLAUTH_ANY);
    if (proxy) {
        m_proxyCredentials = std::move(credentials);
        m_curl->proxyAuthMethods = methods;
    } else {
        m_serverCredentials = std::move(credentials);
        m_curl->serverAuthMethods = methods;
    }
    return true;
}

// The proxy libcurl takes for the endpoint: the configured one, else the
// first set of the variables it reads (the scheme's own, of which http_proxy
// only in lower case, then all_proxy).
std::string HttpTransport::ProxyInUse() const {
    // Finds the name to show in the prompt; it does not influence which proxy libcurl uses. A
    // variable that is set but empty counts as absent and the search goes on. For http the first
    // two names are the same, so the upper-case form is not read.
    std::string proxy = m_settings.proxyServer;
    const std::string own = m_endpoint.scheme + "_proxy";
    const std::string ownUpper = m_endpoint.scheme == "https" ? "HTTPS_PROXY" : own;
    for (const std::string& name :
         {own, ownUpper, std::string("all_proxy"), std::string("ALL_PROXY")}) {
        if (!proxy.empty()) {
            break;
        }
        if (const char* value = std::getenv(name.c_str()); value != nullptr) {
            proxy = value;
        }
    }
    if (proxy.empty()) {
        return {};
    }
    if (proxy.find(kAuthorityMark) == std::string::npos) {
        proxy = "http://" + proxy;
    }
    return UrlWithoutUserInfo(proxy);
}

// Lets everything below 300 pass, and 500 for its fault. A 503 throws with "Service Unavailable
// (503)" and the shown URL as its text, and "HTTP 503 Service Unavailable" as its status line.
void HttpTransport::CheckStatus(long statusCode) const {
    if (statusCode >= kFirstStatusError && statusCode != kServerErrorWithFault) {
        throw TransportError(m_reasonPhrase + " (" + std::to_string(statusCode) + ") - '" +
                                 m_endpoint.shownUrl + "'",
                             static_cast<int>(statusCode), StatusLine(statusCode, m_reasonPhrase));
    }
}

// The pointer belongs to the handle, so the text is copied before another transfer or Disconnect()
// can end its life. It is null when the answer had no such header, which is stored as an empty
// string.
void HttpTransport::RecordContentType() {
    const char* contentType = nullptr;
    curl_easy_getinfo(m_curl->easy->get(), CURLINFO_CONTENT_TYPE, &contentType);
    m_lastContentType = contentType != nullptr ? contentType : "";
    if (m_lastContentType.size() > kMaxContentTypeLength) {
        m_lastContentType.resize(kMaxContentTypeLength);
    }
}

void HttpTransport::CheckContentType(long statusCode) {
    RecordContentType();
    const std::string lower = ascii::ToLower(m_lastContentType);
    // Only these two exact values are refused; an empty type or any other one goes on to the
    // caller.
    if (lower == "text/plain" || lower == "text/html") {
        // A 500 passes the status check for the fault it should carry; one
        // that brings an error page instead still says why it failed.
        throw TransportError(
            "Received content of invalid Content-Type setting: " + m_lastContentType +
                " - SOAP expects \"text/xml\"",
            0,
            statusCode >= kFirstStatusError ? StatusLine(statusCode, m_reasonPhrase)
                                            : std::string());
    }
}

std::string HttpTransport::Execute(std::string_view request, std::string_view soapAction) {
    if (m_inCall) {
        // Told apart from the call under way, whose action and handle stay as they are.
        throw TransportError("Another call is under way - URL:" + m_endpoint.shownUrl +
                             " - SOAPAction:" +
                             (soapAction.empty() ? std::string("\"\"") : std::string(soapAction)));
    }
    m_inCall = true;
    m_get = false;
    m_soapAction = soapAction;
    // Clears the flag on every way out; if it stayed set after an exception, all later calls would
    // be refused.
    struct CallEnd {
        bool& inCall;
        ~CallEnd() { inCall = false; }
    } callEnd{m_inCall};
    // The action travels quoted in a header line: a line break would start a
    // header of its own and a quote would end the value early.
    if (soapAction.find_first_of(std::string_view("\r\n\0\"", 4)) != std::string_view::npos) {
        throw Failure("SOAPAction cannot be sent in a header");
    }
    long statusCode = 0;
    std::string response = Send(request, statusCode);
    // Send() cleans up after its own failures only, and these checks run after it has returned.
    // The status goes first, so a 404 with an HTML page is reported as a 404 and not as a wrong
    // content type.
    try {
        CheckStatus(statusCode);
        CheckContentType(statusCode);
    } catch (...) {
        // A refused answer drops the connection, as any failure of the exchange does.
        Disconnect();
        throw;
    }
    return response;
}

HttpAnswer HttpTransport::Get() {
    if (m_inCall) {
        throw TransportError("Another call is under way - URL:" + m_endpoint.shownUrl);
    }
    m_inCall = true;
    // Set before Send(), since Perform() chooses the method and headers by it and Failure() leaves
    // out the action.
    m_get = true;
    m_soapAction.clear();
    // Resets m_get as well, so that the next Execute() and its errors start from the POST form.
    struct CallEnd {
        bool& inCall;
        bool& get;
        ~CallEnd() { inCall = get = false; }
    } callEnd{m_inCall, m_get};
    HttpAnswer answer;
    // The status is not checked, so a 404 comes back as an answer and the connection stays open.
    answer.body = Send({}, answer.status);
    RecordContentType();
    answer.contentType = m_lastContentType;
    return answer;
}

// Repeats the sending while logins are being supplied, all within one deadline and one count of
// prompts. Any exception, a cancelled prompt included, drops the connection before it goes on to
// the caller.
std::string HttpTransport::Send(std::string_view request, long& statusCode) {
    // Cleared first, so that a failed call does not leave the value of the previous answer behind.
    m_lastRatesProvenance.reset();
    try {
        Connect();
        Exchange exchange;
        exchange.request = request;
        exchange.response.maxBytes = m_settings.maxResponseSize;
        exchange.timeLeft = std::chrono::milliseconds(
            MillisecondsOr(m_settings.totalTimeout, kDefaultTotalTimeoutMs));
        int promptsLeft = kMaxCredentialPrompts;
        do {
            Perform(exchange);
            if (exchange.tunnelRefused) {
                // The endpoint gave no status here, so the proxy's 407 is filled in and both kinds
                // of refusal take the same path through the prompt.
                statusCode = kProxyAuthRequired;
            } else {
                curl_easy_getinfo(m_curl->easy->get(), CURLINFO_RESPONSE_CODE, &statusCode);
            }
        } while (AskForCredentials(exchange, statusCode, promptsLeft));
        // Reached when no prompt is set: there is no answer to return, so libcurl's message
        // becomes the error.
        if (exchange.tunnelRefused) {
            throw Failure(*exchange.tunnelRefused);
        }
        // Stored for the status checks that Execute() makes after this returns.
        m_reasonPhrase = std::move(exchange.reasonPhrase);
        if (exchange.provenanceLines == 1) {
            m_lastRatesProvenance = std::move(exchange.provenance);
        }
        // The bytes are a member of a local, which the language does not move by itself; without
        // std::move the whole body would be copied.
        return std::move(exchange.response.bytes);
    } catch (...) {
        Disconnect();
        throw;
    }
}

} // namespace quotes
