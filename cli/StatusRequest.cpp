/*
 * Fetches the one-line status of the server that hosts the quote endpoint. StatusUrl takes the
 * endpoint apart and builds a new address from its scheme, host and port; RequestStatus then makes
 * one blocking GET, during which libcurl hands the answer to Collect piece by piece. Size,
 * transfer result and HTTP status are checked in that order before the line is returned.
 */
#include "cli/StatusRequest.h"

#include <memory>

#include <curl/curl.h>

#include "BuildSettings.h"
#include "quotes/CurlGlobal.h"

namespace cli {

namespace {

constexpr long kStatusOk = 200;
// A status is one short line; more is not a status.
constexpr std::size_t kMaxStatusBytes = 4096;
// Limits the connection phase alone; a shorter overall deadline still ends the request first.
constexpr long kConnectTimeoutMs = 60000;
constexpr const char* kStatusPath = "/status";

using UrlHandle = std::unique_ptr<CURLU, decltype(&curl_url_cleanup)>;
using EasyHandle = std::unique_ptr<CURL, decltype(&curl_easy_cleanup)>;

// Filled by Collect and read by RequestStatus after the transfer. The flag tells an answer refused
// for its size from other transfer failures.
struct Body {
    std::string bytes;
    bool tooLarge = false;
};

// libcurl may call this several times for one answer. Returning fewer bytes than it was given
// makes it abort the transfer.
std::size_t Collect(char* data, std::size_t size, std::size_t count, void* target) {
    auto& body = *static_cast<Body*>(target);
    const std::size_t length = size * count;
    // The subtraction cannot wrap, since the stored bytes never exceed the limit. With 4000 held,
    // 96 more fit and 97 are refused.
    if (length > kMaxStatusBytes - body.bytes.size()) {
        body.tooLarge = true;
        return 0;
    }
    body.bytes.append(data, length);
    return length;
}

// A part that is absent or cannot be read comes back empty. libcurl allocates the text, so it is
// copied and then released with curl_free.
std::string Part(CURLU* url, CURLUPart part, unsigned flags = 0) {
    char* text = nullptr;
    if (curl_url_get(url, part, &text, flags) != CURLUE_OK) {
        return {};
    }
    std::string value = text;
    curl_free(text);
    return value;
}

} // namespace

std::string StatusUrl(const std::string& endpoint) {
    UrlHandle url(curl_url(), &curl_url_cleanup);
    // Without flags libcurl guesses no scheme, so an endpoint written as "host/path" is refused
    // here.
    if (!url || curl_url_set(url.get(), CURLUPART_URL, endpoint.c_str(), 0) != CURLUE_OK) {
        throw StatusError("the endpoint " + endpoint + " is not a URL");
    }
    const std::string scheme = Part(url.get(), CURLUPART_SCHEME);
    if (scheme != "http" && scheme != "https") {
        throw StatusError("the endpoint " + endpoint + " is not an http or https URL");
    }
    // The status belongs to the server, not to the service path; credentials,
    // query and fragment of the endpoint stay out of it.
    UrlHandle status(curl_url(), &curl_url_cleanup);
    if (!status || curl_url_set(status.get(), CURLUPART_SCHEME, scheme.c_str(), 0) != CURLUE_OK ||
        curl_url_set(status.get(), CURLUPART_HOST, Part(url.get(), CURLUPART_HOST).c_str(), 0) !=
            CURLUE_OK ||
        curl_url_set(status.get(), CURLUPART_PATH, kStatusPath, 0) != CURLUE_OK) {
        throw StatusError("the endpoint " + endpoint + " names no server");
    }
    // Empty unless the endpoint names a port; the scheme's default then applies.
    const std::string port = Part(url.get(), CURLUPART_PORT);
    if (!port.empty() && curl_url_set(status.get(), CURLUPART_PORT, port.c_str(), 0) != CURLUE_OK) {
        throw StatusError("the endpoint " + endpoint + " names no server");
    }
    return Part(status.get(), CURLUPART_URL);
}

std::string RequestStatus(const std::string& endpoint, std::chrono::seconds deadline) {
    const std::string url = StatusUrl(endpoint);
    quotes::EnsureCurlGlobal();
    EasyHandle curl(curl_easy_init(), &curl_easy_cleanup);
    if (!curl) {
        throw StatusError("cannot start libcurl");
    }
    Body body;
    char errorText[CURL_ERROR_SIZE] = {};
    CURL* handle = curl.get();
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(handle, CURLOPT_USERAGENT, product::kHttpAgent);
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, kConnectTimeoutMs);
    // Covers the whole transfer, connecting included. libcurl takes 0 as no limit, so the deadline
    // has to be at least one second.
    curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS,
                     static_cast<long>(std::chrono::milliseconds(deadline).count()));
    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &Collect);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &body);
    const CURLcode result = curl_easy_perform(handle);
    // Checked before the result, because Collect's refusal also makes the transfer fail, and
    // libcurl's write error would hide the real reason.
    if (body.tooLarge) {
        throw StatusError(url + " answered more than a status line");
    }
    if (result != CURLE_OK) {
        throw StatusError(
            std::string(errorText[0] != '\0' ? errorText : curl_easy_strerror(result)) +
            " - URL:" + url);
    }
    long status = 0;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    // Redirects are not followed, so a 301 or 302 ends here as an error too.
    if (status != kStatusOk) {
        throw StatusError(url + " answered HTTP " + std::to_string(status));
    }
    std::string line = std::move(body.bytes);
    // Removes all trailing line ends, so "ok\r\n" gives "ok"; breaks inside the text stay, and an
    // empty answer gives an empty line.
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) {
        line.pop_back();
    }
    return line;
}

} // namespace cli
