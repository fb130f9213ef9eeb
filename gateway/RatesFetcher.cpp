/*
 * Downloads the rates file one request at a time. Fetch first asks UrlProblem whether the URL may
 * be used at all, then makes a fresh libcurl request per hop until a 200 answer yields the body.
 * Redirects are not left to libcurl, because SameOrigin has to pass each target before it is
 * requested. One time budget covers all hops together, and failures reach the caller as
 * FetchError.
 */
#include "gateway/RatesFetcher.h"

#include <memory>
#include <optional>
#include <stdexcept>

#include <curl/curl.h>

#include "base/CurlEasy.h"
#include "gateway/Sockets.h"

namespace gateway {

namespace {

constexpr long kStatusOk = 200;
constexpr long kFirstRedirect = 300;
constexpr long kLastRedirect = 399;
// Counts redirects followed, not requests: with hops 0 to 3, Fetch sends at most four requests.
constexpr int kMaxRedirects = 3;
// Below one byte a second counts as no progress.
constexpr long kStallSpeed = 1;

// libcurl calls this about once a second, and on every bit of progress.
int Cancelled(void* cancel, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    // A nonzero return makes libcurl end the transfer with CURLE_ABORTED_BY_CALLBACK, which Fetch
    // reports as a cancellation.
    return static_cast<const std::atomic<bool>*>(cancel)->load() ? 1 : 0;
}

// A part of an absolute URL (CURLUPART_SCHEME, _HOST, _PORT), or empty.
std::string UrlPart(const std::string& url, CURLUPart part) {
    base::CurlUrl handle(curl_url());
    // A URL that does not parse gives an empty part, which UrlProblem and SameOrigin both turn
    // into a refusal.
    if (!handle || curl_url_set(handle.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) {
        return {};
    }
    return base::UrlPart(handle.get(), part, CURLU_DEFAULT_PORT);
}

bool SameOrigin(const std::string& from, const std::string& to) {
    for (CURLUPart part : {CURLUPART_SCHEME, CURLUPART_HOST, CURLUPART_PORT}) {
        const std::string value = UrlPart(from, part);
        if (value.empty() || value != UrlPart(to, part)) {
            return false;
        }
    }
    return true;
}

// An option that did not take has to stop the download; going on would run it without, say, its
// timeout or its certificate check.
void Set(CURLcode result) {
    if (result != CURLE_OK) {
        throw FetchError(std::string("cannot set up the download: ") + curl_easy_strerror(result));
    }
}

} // namespace

std::optional<std::string> RatesFetcher::UrlProblem(const std::string& url) {
    const std::string scheme = UrlPart(url, CURLUPART_SCHEME);
    if (scheme == "https") {
        return std::nullopt;
    }
    std::string host = UrlPart(url, CURLUPART_HOST);
    // An IPv6 host comes in brackets, which are not part of the address: "[::1]" has to become
    // "::1" before the loopback test.
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
        host = host.substr(1, host.size() - 2);
    }
    if (scheme == "http" && IsLoopbackAddress(host)) {
        return std::nullopt;
    }
    // Rates taken over plain http could be altered by anyone on the way.
    return "the rates URL " + url + " is not https (plain http only to loopback)";
}

RatesFetcher::RatesFetcher(std::string url, FetchLimits limits)
    : m_url(std::move(url))
    , m_limits(limits) {}

std::string RatesFetcher::Fetch(const std::atomic<bool>* cancel) const {
    if (const std::optional<std::string> problem = UrlProblem(m_url)) {
        throw FetchError(*problem);
    }
    // Taken once, before the loop, so redirects share the total: if the first hop used 12 of 30
    // seconds, the next gets 18.
    const auto started = std::chrono::steady_clock::now();
    std::string url = m_url;
    for (int hop = 0; hop <= kMaxRedirects; ++hop) {
        const auto left = m_limits.total - std::chrono::duration_cast<std::chrono::milliseconds>(
                                               std::chrono::steady_clock::now() - started);
        // The check also keeps a zero from reaching CURLOPT_TIMEOUT_MS below, where libcurl reads
        // 0 as no timeout.
        if (left.count() <= 0) {
            throw FetchError("the download took too long");
        }
        // A new body and handle for each hop, so that nothing a redirect answer carried ends up in
        // the rates.
        base::CappedBody body;
        body.maxBytes = m_limits.maxBytes;
        std::optional<base::CurlEasy> curl;
        try {
            curl.emplace();
            curl->CollectInto(body);
        } catch (const std::runtime_error& error) {
            throw FetchError(error.what());
        }
        CURL* handle = curl->get();
        Set(curl_easy_setopt(handle, CURLOPT_URL, url.c_str()));
        // Must stay off: libcurl would otherwise follow a redirect before SameOrigin has seen its
        // target.
        Set(curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L));
        Set(curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L));
        Set(curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L));
        Set(curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS,
                             static_cast<long>(m_limits.connect.count())));
        Set(curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, kStallSpeed));
        Set(curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME,
                             static_cast<long>(m_limits.stall.count())));
        Set(curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(left.count())));
        // Lets libcurl refuse by the size the server declares; the cap in body is for answers that
        // declare none.
        Set(curl_easy_setopt(handle, CURLOPT_MAXFILESIZE_LARGE,
                             static_cast<curl_off_t>(m_limits.maxBytes)));
        Set(curl_easy_setopt(handle, CURLOPT_ACCEPT_ENCODING, ""));
        if (cancel != nullptr) {
            // libcurl does not call the progress function while NOPROGRESS is on, so without this
            // line the cancel flag would go unread.
            Set(curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L));
            Set(curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, &Cancelled));
            Set(curl_easy_setopt(handle, CURLOPT_XFERINFODATA, cancel));
        }
        const CURLcode result = curl_easy_perform(handle);
        // Tested ahead of the general failure below, so that the caller reads about the size and
        // not a generic transfer error.
        if (body.tooLarge || result == CURLE_FILESIZE_EXCEEDED) {
            throw FetchError("the file is larger than " + std::to_string(m_limits.maxBytes) +
                             " bytes");
        }
        if (result == CURLE_ABORTED_BY_CALLBACK) {
            throw FetchError("the download was cancelled");
        }
        const std::string why = curl->Message(result);
        if (result == CURLE_OPERATION_TIMEDOUT) {
            throw FetchError("the publisher timed out: " + why);
        }
        if (result != CURLE_OK) {
            throw FetchError(why);
        }
        long status = 0;
        curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
        if (status == kStatusOk) {
            return std::move(body.bytes);
        }
        char* location = nullptr;
        // The text belongs to the handle, which is destroyed at the end of this pass; url takes a
        // copy before that.
        curl_easy_getinfo(handle, CURLINFO_REDIRECT_URL, &location);
        if (status < kFirstRedirect || status > kLastRedirect || location == nullptr) {
            throw FetchError("the publisher answered HTTP " + std::to_string(status));
        }
        // A redirect elsewhere could hand the rates to anyone on the way.
        if (!SameOrigin(url, location)) {
            throw FetchError("the publisher redirected to another host");
        }
        url = location;
    }
    throw FetchError("the publisher redirected too often");
}

} // namespace gateway
