#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>

namespace gateway {

// A download that brought nothing usable; what() says why in a few words.
class FetchError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// How long and how much a download may take. Every deadline is finite, so a
// publisher that hangs or drips cannot hold the fetch thread.
struct FetchLimits {
    std::chrono::milliseconds connect{10000};
    // The transfer is given up when no byte arrives for this long...
    std::chrono::seconds stall{15};
    // ...and in any case after this long.
    std::chrono::milliseconds total{30000};
    std::size_t maxBytes = std::size_t{64} * 1024;
};

// Downloads the publisher's file with libcurl: HTTPS with the server's
// certificate checked against the system store, redirects followed only
// within the same host and scheme, the body cut off past the size cap.
class RatesFetcher {
public:
    explicit RatesFetcher(std::string url, FetchLimits limits = {});

    const std::string& url() const { return m_url; }

    // Why a URL cannot be fetched from, or nullopt: it must be https, or
    // plain http to a loopback address (a stand-in publisher on this machine).
    static std::optional<std::string> UrlProblem(const std::string& url);

    // The body of a 200 answer. Throws FetchError, also soon after *cancel
    // turns true.
    std::string Fetch(const std::atomic<bool>* cancel = nullptr) const;

private:
    std::string m_url;
    FetchLimits m_limits;
};

} // namespace gateway
