#include "tests/support/HttpGet.h"

#include <memory>
#include <stdexcept>

#include <curl/curl.h>

#include "quotes/CurlGlobal.h"

namespace testsupport {

HttpReply HttpGet(const std::string& url, const std::vector<std::string>& headers) {
    quotes::EnsureCurlGlobal();
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> lines(nullptr,
                                                                      &curl_slist_free_all);
    for (const std::string& header : headers) {
        curl_slist* appended = curl_slist_append(lines.get(), header.c_str());
        if (appended == nullptr) {
            throw std::runtime_error("cannot add the header " + header);
        }
        // Appending to a list returns its head: only the first line is new.
        if (lines == nullptr) {
            lines.reset(appended);
        }
    }
    HttpReply reply;
    curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl.get(), CURLOPT_NOPROXY, "*");
    curl_easy_setopt(curl.get(), CURLOPT_HTTPHEADER, lines.get());
    curl_easy_setopt(
        curl.get(), CURLOPT_WRITEFUNCTION,
        +[](char* data, std::size_t size, std::size_t count, void* out) {
            static_cast<std::string*>(out)->append(data, size * count);
            return size * count;
        });
    curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &reply.body);
    const CURLcode result = curl_easy_perform(curl.get());
    if (result != CURLE_OK) {
        throw std::runtime_error("GET " + url + ": " + curl_easy_strerror(result));
    }
    curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &reply.status);
    const char* contentType = nullptr;
    curl_easy_getinfo(curl.get(), CURLINFO_CONTENT_TYPE, &contentType);
    if (contentType != nullptr) {
        reply.contentType = contentType;
    }
    return reply;
}

} // namespace testsupport
