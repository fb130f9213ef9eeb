/*
 * Prepares one POST in the constructor and sends it again at each call of operator(). The result
 * points at m_response, which the next call clears and refills, so a caller must copy what it
 * wants to keep.
 */
#include "bench/BarePost.h"

#include "BuildSettings.h"
#include "quotes/SoapRequest.h"

BarePost::BarePost(const std::string& url)
    : m_curl(curl_easy_init(), &curl_easy_cleanup)
    , m_url(url)
    , m_body(quotes::EncodeMnGetQuotesRequest(product::kServiceNamespace, 1))
    , m_action("SOAPAction: \"" + std::string(product::kServiceNamespace) + "MnGetQuotes\"")
    , m_headers(curl_slist_append(curl_slist_append(nullptr, m_action.c_str()),
                                  "Content-Type: text/xml; charset=utf-8"),
                &curl_slist_free_all) {
    CURL* curl = m_curl.get();
    curl_easy_setopt(curl, CURLOPT_URL, m_url.c_str());
    // As the transport does: no signal handler swapped around each call.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, m_headers.get());
    // libcurl keeps this pointer without copying the bytes, so m_body must stay unchanged as long
    // as the handle is used.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, m_body.c_str());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(m_body.size()));
    curl_easy_setopt(
        curl, CURLOPT_WRITEFUNCTION,
        +[](char* data, std::size_t size, std::size_t count, void* out) {
            static_cast<std::string*>(out)->append(data, size * count);
            return size * count;
        });
    // The handle now holds this member's address: the object must stay where it was built.
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &m_response);
}

const std::string* BarePost::operator()() {
    m_response.clear();
    return curl_easy_perform(m_curl.get()) == CURLE_OK ? &m_response : nullptr;
}
