/*
 * Makes one blocking GET through libcurl and copies the status, content type and body into a plain
 * struct. The header list, the body and the handle are released on return or throw.
 */
#include "tests/support/HttpGet.h"

#include <memory>
#include <stdexcept>

#include <curl/curl.h>

#include "base/CurlEasy.h"
#include "base/CurlGlobal.h"

namespace testsupport {

namespace {

// Far above any answer the tests fetch this way (a service description).
constexpr std::size_t kMaxBodyBytes = 1 << 20;

} // namespace

HttpReply HttpGet(const std::string& url, const std::vector<std::string>& headers) {
    base::EnsureCurlGlobal();
    base::CurlEasy curl;
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> lines(nullptr,
                                                                      &curl_slist_free_all);
    for (const std::string& header : headers) {
        // libcurl copies the string. On failure it returns null and leaves the earlier lines with
        // their owner, which frees them when this throws.
        curl_slist* appended = curl_slist_append(lines.get(), header.c_str());
        if (appended == nullptr) {
            throw std::runtime_error("cannot add the header " + header);
        }
        // Appending to a list returns its head: only the first line is new.
        if (lines == nullptr) {
            lines.reset(appended);
        }
    }
    base::CappedBody body;
    body.maxBytes = kMaxBodyBytes;
    curl.CollectInto(body);
    curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
    // The "*" matches every host, so a proxy named in the environment is passed over.
    curl_easy_setopt(curl.get(), CURLOPT_NOPROXY, "*");
    curl_easy_setopt(curl.get(), CURLOPT_HTTPHEADER, lines.get());
    const CURLcode result = curl_easy_perform(curl.get());
    if (result != CURLE_OK) {
        throw std::runtime_error("GET " + url + ": " + curl.Message(result));
    }
    HttpReply reply;
    reply.body = std::move(body.bytes);
    curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &reply.status);
    // This text belongs to the curl handle and goes with it, hence the copy below; it stays null
    // when the answer has no Content-Type.
    const char* contentType = nullptr;
    curl_easy_getinfo(curl.get(), CURLINFO_CONTENT_TYPE, &contentType);
    if (contentType != nullptr) {
        reply.contentType = contentType;
    }
    return reply;
}

} // namespace testsupport
