#pragma once

#include <memory>
#include <string>

#include <curl/curl.h>

// The floor of a call: a libcurl POST of the MnGetQuotes request with the
// headers the transport sends, on one easy handle reused so that the
// connection stays open as the transport's does.
class BarePost {
public:
    explicit BarePost(const std::string& url);

    // The answer's body, or null when the POST failed.
    const std::string* operator()();

private:
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> m_curl;
    std::string m_url;
    std::string m_body;
    std::string m_action;
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> m_headers;
    std::string m_response;
};
