#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <curl/curl.h>

namespace quotes {

// The parts of an endpoint URL. The path keeps any query; the port is the
// URL's or the scheme's default.
struct Endpoint {
    std::string url;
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
    std::string url;
    std::string realm;
    bool proxy = false;
};

// Returns the credentials to send the same request again with, or nothing
// when the user cancelled.
using CredentialPrompt = std::function<std::optional<Credentials>(const AuthChallenge&)>;

// Settings of one transport. Zero time-outs mean the transport's finite
// defaults; an empty proxy server means libcurl's proxy environment variables.
struct TransportSettings {
    std::string proxyServer;
    std::string proxyBypass;
    std::chrono::milliseconds connectTimeout{0};
    std::chrono::milliseconds sendTimeout{0};
    std::chrono::milliseconds receiveTimeout{0};
    // A larger answer is refused rather than held in memory: no quote list
    // comes near it, so it can only be a fault of the server or the network.
    std::size_t maxResponseSize = std::size_t{64} << 20;
};

// One SOAP-over-HTTP POST per Execute(), on one libcurl easy handle that is
// kept between calls so the connection stays open. Any failure of the
// exchange drops the handle, and with it the connection.
class HttpTransport {
public:
    // Larger request bodies are sent in pieces of at most this size.
    static constexpr std::size_t kMaxSinglePostSize = 32768;

    HttpTransport();
    ~HttpTransport();
    HttpTransport(const HttpTransport&) = delete;
    HttpTransport& operator=(const HttpTransport&) = delete;

    // Parses and stores the URL and closes any open connection.
    void SetEndpoint(const std::string& url);
    const Endpoint& endpoint() const { return m_endpoint; }

    void SetSettings(const TransportSettings& settings);
    void SetCredentialPrompt(CredentialPrompt prompt);

    // Returns the whole response body; throws TransportError or AbortError.
    std::string Execute(std::string_view request, std::string_view soapAction);

    bool connected() const { return m_handle != nullptr; }
    const std::string& lastContentType() const { return m_lastContentType; }

private:
    struct Exchange;
    using EasyHandle = std::unique_ptr<CURL, decltype(&curl_easy_cleanup)>;

    void Connect();
    void Disconnect();
    void Perform(Exchange& exchange, std::string_view soapAction);
    bool AskForCredentials(const Exchange& exchange, long statusCode);
    void CheckStatus(const Exchange& exchange, long statusCode) const;
    void CheckContentType();

    Endpoint m_endpoint;
    TransportSettings m_settings;
    CredentialPrompt m_prompt;
    // Held in memory for this transport only; never logged or saved.
    std::optional<Credentials> m_serverCredentials;
    std::optional<Credentials> m_proxyCredentials;
    long m_serverAuthMethods = CURLAUTH_ANY;
    long m_proxyAuthMethods = CURLAUTH_ANY;
    EasyHandle m_handle;
    std::string m_lastContentType;
    char m_errorBuffer[CURL_ERROR_SIZE] = {};
};

} // namespace quotes
