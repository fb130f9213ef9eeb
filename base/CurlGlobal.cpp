#include "base/CurlGlobal.h"

#include <stdexcept>

#include <curl/curl.h>

namespace base {

CurlGlobal::CurlGlobal() {
    if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
        throw std::runtime_error("libcurl could not be initialised");
    }
}

CurlGlobal::~CurlGlobal() {
    curl_global_cleanup();
}

void EnsureCurlGlobal() {
    // A function-local static runs its constructor exactly once, thread-safely.
    static const CurlGlobal instance;
}

} // namespace base
