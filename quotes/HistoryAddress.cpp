/*
 * Turns the service endpoint into a history address: pair and days are checked first, then
 * libcurl's URL parser replaces path, query and fragment, so that scheme, host and port carry
 * over.
 */
#include "quotes/HistoryAddress.h"

#include <algorithm>
#include <memory>

#include <curl/curl.h>

#include "base/CurlGlobal.h"
#include "quotes/ServiceErrors.h"

namespace quotes {

namespace {

constexpr std::size_t kPairLength = 6;
constexpr int kMostDays = 366;

using UrlHandle = std::unique_ptr<CURLU, decltype(&curl_url_cleanup)>;

bool IsPairCode(std::string_view pair) {
    // "EURUSD" passes, "eurusd" and "EUR/USD" do not; with capitals only, the pair needs no
    // escaping in the query.
    return pair.size() == kPairLength &&
           std::ranges::all_of(pair, [](char c) { return c >= 'A' && c <= 'Z'; });
}

} // namespace

std::string HistoryUrl(const std::string& endpointUrl, std::string_view pair, int days) {
    if (!IsPairCode(pair)) {
        throw InvalidRequestError("A history is asked for a pair of two currency codes");
    }
    if (days < 1 || days > kMostDays) {
        throw InvalidRequestError("A history is asked for 1 to " + std::to_string(kMostDays) +
                                  " days");
    }
    base::EnsureCurlGlobal();
    UrlHandle url(curl_url(), &curl_url_cleanup);
    const std::string query = "pair=" + std::string(pair) + "&days=" + std::to_string(days);
    const std::string path(kHistoryPath);
    char* text = nullptr;
    // The chain stops at the first failure, so a null handle never reaches libcurl. A null
    // fragment removes the endpoint's own.
    if (!url || curl_url_set(url.get(), CURLUPART_URL, endpointUrl.c_str(), 0) != CURLUE_OK ||
        curl_url_set(url.get(), CURLUPART_PATH, path.c_str(), 0) != CURLUE_OK ||
        curl_url_set(url.get(), CURLUPART_QUERY, query.c_str(), 0) != CURLUE_OK ||
        curl_url_set(url.get(), CURLUPART_FRAGMENT, nullptr, 0) != CURLUE_OK ||
        curl_url_get(url.get(), CURLUPART_URL, &text, 0) != CURLUE_OK || text == nullptr) {
        throw InvalidRequestError("The history's address cannot be made from the endpoint");
    }
    // libcurl allocated the text, so it is copied before curl_free releases it.
    std::string result(text);
    curl_free(text);
    return result;
}

} // namespace quotes
