#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/Deadlines.h"
#include "quotes/UrlText.h"

namespace quotes {

class TransportError;

// The parts of an endpoint URL. The path keeps any query; the port is the
// URL's or the scheme's default.
struct Endpoint {
    std::string url;
    // The URL without its user part, the only form that goes into texts.
    std::string shownUrl;
    std::string scheme;
    std::string host;
    int port = 0;
    std::string path;
};

// Throws InvalidUrlError unless the URL parses and its scheme is http or https.
Endpoint ParseEndpoint(const std::string& url);

struct Credentials {
    std::string userName;
    std::string password;
};

// What a credential prompt is told when the server (401) or a proxy (407)
// asks for authentication.
struct AuthChallenge {
    // The endpoint, without its user part.
    std::string url;
    std::string realm;
    bool proxy = false;
    // For a proxy: the proxy that asked, with its scheme (http:// when its
    // address has none) and without its user part.
    std::string proxyUrl;
};

// Returns the credentials to send the same request again with, or nothing
// when the user cancelled.
using CredentialPrompt = std::function<std::optional<Credentials>(const AuthChallenge&)>;

// Called on the calling thread while a request waits on the network, at
// least every HttpTransport::kWaitHookInterval, with the time this sending
// has taken so far: a program that blocks on the call can show meanwhile
// that it is busy. It must not call the transport.
using WaitHook = std::function<void(std::chrono::milliseconds waited)>;

// Settings of one transport. Zero time-outs mean the transport's finite
// defaults; an empty proxy server means libcurl's proxy environment variables.
struct TransportSettings {
    std::string proxyServer;
    std::string proxyBypass;
    std::chrono::milliseconds connectTimeout{0};
    std::chrono::milliseconds sendTimeout{0};
    std::chrono::milliseconds receiveTimeout{0};
    // The longest a request may take from sending to the end of its answer,
    // however steadily bytes arrive (0: base::kDefaultRequestDeadline). The sendings again after a
    // credential prompt share it; time spent in the prompt does not count.
    std::chrono::milliseconds totalTimeout{0};
    // A larger answer is refused rather than held in memory: five times a
    // 10,000-quote answer (3.2 MB), so it can only be a fault of the server
    // or the network. Decoding costs at most eight times the answer's size.
    std::size_t maxResponseSize = std::size_t{16} << 20;
};

// What a GET brought back.
struct HttpAnswer {
    long status = 0;
    std::string contentType;
    std::string body;
};

// One SOAP-over-HTTP POST per Execute(), on one libcurl easy handle that is
// kept between calls so the connection stays open. Any failure of the
// exchange drops the handle, and with it the connection.
class HttpTransport {
public:
    // Larger request bodies are sent in pieces of at most this size.
    static constexpr std::size_t kMaxSinglePostSize = 32768;
    // The credential prompt is asked at most this often for one request.
    static constexpr int kMaxCredentialPrompts = 3;
    static constexpr std::chrono::milliseconds kWaitHookInterval{50};

    HttpTransport();
    ~HttpTransport();
    HttpTransport(const HttpTransport&) = delete;
    HttpTransport& operator=(const HttpTransport&) = delete;

    // Parses and stores the URL and closes any open connection. Throws
    // InvalidUrlError, or TransportError while a call is under way.
    void SetEndpoint(const std::string& url);
    const Endpoint& endpoint() const { return m_endpoint; }

    // Closes any open connection; throws TransportError while a call is under way.
    void SetSettings(const TransportSettings& settings);
    void SetCredentialPrompt(CredentialPrompt prompt);
    void SetWaitHook(WaitHook hook);

    // Returns the whole response body; throws TransportError or AbortError.
    // A call made while another is under way (from the credential prompt,
    // whose dialog runs the event loop) is refused with a TransportError and
    // leaves the call under way untouched.
    std::string Execute(std::string_view request, std::string_view soapAction);
    // One GET of the endpoint under the same settings, proxy, deadline, size
    // bound and credential prompt as a call. Returns the final answer
    // whatever its status, which is the caller's to judge; throws
    // TransportError or AbortError when none arrives.
    HttpAnswer Get();

    bool connected() const;
    const std::string& lastContentType() const { return m_lastContentType; }
    // The X-Rates-Provenance value of the last answer as it came, without
    // the blanks around it; nothing when it had none, when the call failed
    // before its answer, or when the header was longer than
    // kMaxRatesProvenanceLength or came twice. Never a failure of the call.
    const std::optional<std::string>& lastRatesProvenance() const { return m_lastRatesProvenance; }

private:
    struct Exchange;
    // libcurl's handles and what they keep between calls, so that libcurl's
    // header stays inside the implementation.
    struct Curl;

    void Connect();
    void Disconnect();
    void Perform(Exchange& exchange);
    bool AskForCredentials(const Exchange& exchange, long statusCode, int& promptsLeft);
    std::string ProxyInUse() const;
    // The exchange of Execute() and Get(), with its retries after a login;
    // returns the answer's body and status.
    std::string Send(std::string_view request, long& statusCode);
    void CheckStatus(long statusCode) const;
    void RecordContentType();
    void CheckContentType(long statusCode);
    void RefuseDuringCall(std::string_view what) const;
    // "%s - URL:%s - SOAPAction:%s" for the call under way.
    TransportError Failure(std::string_view message) const;

    Endpoint m_endpoint;
    TransportSettings m_settings;
    CredentialPrompt m_prompt;
    WaitHook m_waitHook;
    // Held in memory for this transport only; never logged or saved.
    std::optional<Credentials> m_serverCredentials;
    std::optional<Credentials> m_proxyCredentials;
    std::unique_ptr<Curl> m_curl;
    bool m_inCall = false;
    // The call under way is a GET: no body, no SOAPAction.
    bool m_get = false;
    std::string m_soapAction;
    std::string m_lastContentType;
    // Of the last answer's status line.
    std::string m_reasonPhrase;
    std::optional<std::string> m_lastRatesProvenance;
};

} // namespace quotes
