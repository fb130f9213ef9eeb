#include "cli/StatusRequest.h"

#include <memory>
#include <optional>
#include <stdexcept>

#include <curl/curl.h>

#include "base/CurlEasy.h"

namespace cli {

namespace {

constexpr long kStatusOk = 200;
// A status is one short line; more is not a status.
constexpr std::size_t kMaxStatusBytes = 4096;
constexpr const char* kStatusPath = "/status";

} // namespace

std::string StatusUrl(const std::string& endpoint) {
    base::CurlUrl url(curl_url());
    if (!url || curl_url_set(url.get(), CURLUPART_URL, endpoint.c_str(), 0) != CURLUE_OK) {
        throw StatusError("the endpoint " + endpoint + " is not a URL");
    }
    const std::string scheme = base::UrlPart(url.get(), CURLUPART_SCHEME);
    if (scheme != "http" && scheme != "https") {
        throw StatusError("the endpoint " + endpoint + " is not an http or https URL");
    }
    // The status belongs to the server, not to the service path; credentials,
    // query and fragment of the endpoint stay out of it.
    base::CurlUrl status(curl_url());
    if (!status || curl_url_set(status.get(), CURLUPART_SCHEME, scheme.c_str(), 0) != CURLUE_OK ||
        curl_url_set(status.get(), CURLUPART_HOST, base::UrlPart(url.get(), CURLUPART_HOST).c_str(),
                     0) != CURLUE_OK ||
        curl_url_set(status.get(), CURLUPART_PATH, kStatusPath, 0) != CURLUE_OK) {
        throw StatusError("the endpoint " + endpoint + " names no server");
    }
    const std::string port = base::UrlPart(url.get(), CURLUPART_PORT);
    if (!port.empty() && curl_url_set(status.get(), CURLUPART_PORT, port.c_str(), 0) != CURLUE_OK) {
        throw StatusError("the endpoint " + endpoint + " names no server");
    }
    return base::UrlPart(status.get(), CURLUPART_URL);
}

std::string RequestStatus(const std::string& endpoint, std::chrono::seconds deadline) {
    const std::string url = StatusUrl(endpoint);
    base::CappedBody body;
    body.maxBytes = kMaxStatusBytes;
    std::optional<base::CurlEasy> curl;
    try {
        curl.emplace();
        curl->CollectInto(body);
    } catch (const std::runtime_error& error) {
        throw StatusError(error.what());
    }
    CURL* handle = curl->get();
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS,
                     static_cast<long>(std::chrono::milliseconds(deadline).count()));
    const CURLcode result = curl_easy_perform(handle);
    if (body.tooLarge) {
        throw StatusError(url + " answered more than a status line");
    }
    if (result != CURLE_OK) {
        throw StatusError(curl->Message(result) + " - URL:" + url);
    }
    long status = 0;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    if (status != kStatusOk) {
        throw StatusError(url + " answered HTTP " + std::to_string(status));
    }
    std::string line = std::move(body.bytes);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) {
        line.pop_back();
    }
    return line;
}

} // namespace cli
