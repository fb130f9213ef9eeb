/*
 * Wraps one libcurl easy handle: the constructor applies the shared options, CollectInto directs
 * an answer into the caller's CappedBody, and Message turns a result code into text. Options set
 * here go through SetUp, so a refused one throws instead of being passed over. The handle keeps
 * raw pointers to the error buffer and to the body, so both must outlive its transfers.
 */
#include "base/CurlEasy.h"

#include <chrono>
#include <stdexcept>

#include "BuildSettings.h"
#include "base/CurlGlobal.h"
#include "base/Deadlines.h"

namespace base {

namespace {

void SetUp(CURLcode result) {
    if (result != CURLE_OK) {
        throw std::runtime_error(std::string("cannot set up libcurl: ") +
                                 curl_easy_strerror(result));
    }
}

} // namespace

std::string UrlPart(CURLU* url, CURLUPart part, unsigned flags) {
    char* text = nullptr;
    if (curl_url_get(url, part, &text, flags) != CURLUE_OK || text == nullptr) {
        return {};
    }
    // libcurl allocated the text, so it is copied first and then released with curl_free.
    std::string value(text);
    curl_free(text);
    return value;
}

std::size_t CappedBody::Collect(char* data, std::size_t size, std::size_t count, void* body) {
    auto& self = *static_cast<CappedBody*>(body);
    const std::size_t length = size * count;
    // Comparing with the room left avoids a sum that could overflow. With maxBytes 10 and 8 bytes
    // held, a chunk of 2 is kept and one of 3 is refused whole.
    if (length > self.maxBytes - self.bytes.size()) {
        self.tooLarge = true;
        // Anything but the length handed in ends the transfer with a write error.
        return 0;
    }
    self.bytes.append(data, length);
    return length;
}

CurlEasy::CurlEasy()
    : m_error(std::make_unique<std::array<char, CURL_ERROR_SIZE>>()) {
    // Global set-up has to come before the first easy handle is made.
    EnsureCurlGlobal();
    m_handle.reset(curl_easy_init());
    if (!m_handle) {
        throw std::runtime_error("cannot start libcurl");
    }
    CURL* handle = m_handle.get();
    SetUp(curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https"));
    SetUp(curl_easy_setopt(handle, CURLOPT_USERAGENT, product::kHttpAgent));
    SetUp(curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L));
    SetUp(curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS,
                           static_cast<long>(kConnectDeadline.count())));
    SetUp(curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, m_error->data()));
}

void CurlEasy::CollectInto(CappedBody& body) {
    SetUp(curl_easy_setopt(m_handle.get(), CURLOPT_WRITEFUNCTION, &CappedBody::Collect));
    SetUp(curl_easy_setopt(m_handle.get(), CURLOPT_WRITEDATA, &body));
}

std::string CurlEasy::Message(CURLcode code) const {
    std::string message =
        (*m_error)[0] != '\0' ? std::string(m_error->data()) : curl_easy_strerror(code);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r')) {
        message.pop_back();
    }
    return message;
}

} // namespace base
