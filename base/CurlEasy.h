#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <string>

#include <curl/curl.h>

namespace base {

// A URL as libcurl parses it.
struct CurlUrlCleanup {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
using CurlUrl = std::unique_ptr<CURLU, CurlUrlCleanup>;

// A part of a parsed URL (CURLUPART_SCHEME, _HOST, _PORT...), or empty when
// it has none.
std::string UrlPart(CURLU* url, CURLUPart part, unsigned flags = 0);

// An answer's body as it arrives, up to a size: a larger one ends the
// transfer instead of filling the memory.
struct CappedBody {
    std::string bytes;
    std::size_t maxBytes = 0;
    bool tooLarge = false;

    // libcurl's write callback, with the body as its data.
    static std::size_t Collect(char* data, std::size_t size, std::size_t count, void* body);
};

// A libcurl easy handle set up as every client of the project wants it: http
// and https only, the product's user agent, no signals, the connect
// deadline, an error buffer.
class CurlEasy {
public:
    // Throws std::runtime_error, with libcurl's reason, when no handle can be
    // made or set up.
    CurlEasy();

    CURL* get() const { return m_handle.get(); }
    // The body is collected here, within its size (not owned).
    void CollectInto(CappedBody& body);
    // Why a transfer failed: the error buffer's text, else libcurl's text
    // for the code.
    std::string Message(CURLcode code) const;
    // Before a transfer again on the same handle.
    void ClearMessage() { (*m_error)[0] = '\0'; }

private:
    struct Cleanup {
        void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
    };

    std::unique_ptr<CURL, Cleanup> m_handle;
    // Where libcurl writes, so it stays put when the object moves.
    std::unique_ptr<std::array<char, CURL_ERROR_SIZE>> m_error;
};

} // namespace base
