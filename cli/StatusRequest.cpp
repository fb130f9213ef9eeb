/*
 * Fetches a server's one-line JSON status over HTTP and, separately, turns such JSON into
 * sentences for people. RequestStatus gets its address from StatusUrl, collects the answer in a
 * size-capped body and returns the raw text. StatusLines parses that text and passes each source
 * object to LineOf. Neither half calls the other, so a caller chains them, and the failures both
 * detect are thrown as StatusError.
 */
#include "cli/StatusRequest.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <optional>
#include <rapidjson/document.h>
#include <stdexcept>

#include <curl/curl.h>

#include "base/CurlEasy.h"

namespace cli {

namespace {

constexpr long kStatusOk = 200;
// A status is one short line; more is not a status.
constexpr std::size_t kMaxStatusBytes = 4096;
constexpr const char* kStatusPath = "/status";

// A string member of an entry, or empty.
std::string Text(const rapidjson::Value& entry, const char* name) {
    const auto member = entry.FindMember(name);
    // The explicit length keeps a string with an embedded NUL whole.
    return member != entry.MemberEnd() && member->value.IsString()
               ? std::string(member->value.GetString(), member->value.GetStringLength())
               : std::string();
}

// Only the name is required; other members that are absent or not strings count as empty. A lone
// source of "ecb" gives "ECB: no rates yet; no attempt yet".
std::string LineOf(const rapidjson::Value& entry) {
    if (!entry.IsObject()) {
        throw StatusError("the status names a source that is not an object");
    }
    std::string name = Text(entry, "source");
    if (name.empty()) {
        throw StatusError("the status names a source without its name");
    }
    // Compared before the upper-casing below, so only this exact lower-case spelling matches.
    if (name == "simulated") {
        return "simulated: made-up prices, not real rates";
    }
    // The unsigned char parameter matters: toupper is undefined for negative char values.
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    const std::string date = Text(entry, "date");
    std::string line = name + ": " + (date.empty() ? "no rates yet" : "rates of " + date);
    const auto outOfDate = entry.FindMember("outOfDate");
    // Only a JSON true counts, not 1 or "true", and only beside a date.
    if (!date.empty() && outOfDate != entry.MemberEnd() && outOfDate->value.IsTrue()) {
        line += " (out of date)";
    }
    const std::string attempt = Text(entry, "lastAttempt");
    line += attempt.empty() ? "; no attempt yet" : "; last attempt " + attempt;
    // An outcome without an attempt is dropped, as it would have nothing to describe.
    if (const std::string outcome = Text(entry, "outcome"); !attempt.empty() && !outcome.empty()) {
        line += ": " + outcome;
    }
    if (const std::string next = Text(entry, "nextAttempt"); !next.empty()) {
        line += "; next attempt " + next;
    }
    return line;
}

} // namespace

std::vector<std::string> StatusLines(const std::string& status) {
    rapidjson::Document document;
    // Iterative: a status nested thousands deep cannot overflow the stack.
    document.Parse<rapidjson::kParseIterativeFlag>(status.data(), status.size());
    // Empty text is a parse error too. The object check must precede FindMember, which requires an
    // object.
    if (document.HasParseError() || !document.IsObject()) {
        throw StatusError("the status is not a JSON object");
    }
    std::vector<std::string> lines;
    const auto sources = document.FindMember("sources");
    if (sources == document.MemberEnd()) {
        lines.push_back(LineOf(document));
        return lines;
    }
    if (!sources->value.IsArray()) {
        throw StatusError("the status's sources are not a list");
    }
    // An empty list gives no lines; one bad entry throws and discards the lines already built.
    for (const rapidjson::Value& entry : sources->value.GetArray()) {
        lines.push_back(LineOf(entry));
    }
    return lines;
}

std::string StatusUrl(const std::string& endpoint) {
    base::CurlUrl url(curl_url());
    // With no flags set, curl guesses no scheme, so an endpoint without one fails here.
    if (!url || curl_url_set(url.get(), CURLUPART_URL, endpoint.c_str(), 0) != CURLUE_OK) {
        throw StatusError("the endpoint " + endpoint + " is not a URL");
    }
    const std::string scheme = base::UrlPart(url.get(), CURLUPART_SCHEME);
    if (scheme != "http" && scheme != "https") {
        throw StatusError("the endpoint " + endpoint + " is not an http or https URL");
    }
    // The status belongs to the server, not to the service path; credentials,
    // query and fragment of the endpoint stay out of it.
    base::CurlUrl status(curl_url());
    if (!status || curl_url_set(status.get(), CURLUPART_SCHEME, scheme.c_str(), 0) != CURLUE_OK ||
        curl_url_set(status.get(), CURLUPART_HOST, base::UrlPart(url.get(), CURLUPART_HOST).c_str(),
                     0) != CURLUE_OK ||
        curl_url_set(status.get(), CURLUPART_PATH, kStatusPath, 0) != CURLUE_OK) {
        throw StatusError("the endpoint " + endpoint + " names no server");
    }
    // Copied only when present: an endpoint on port 8443 keeps it, otherwise the scheme's default
    // applies.
    const std::string port = base::UrlPart(url.get(), CURLUPART_PORT);
    if (!port.empty() && curl_url_set(status.get(), CURLUPART_PORT, port.c_str(), 0) != CURLUE_OK) {
        throw StatusError("the endpoint " + endpoint + " names no server");
    }
    return base::UrlPart(status.get(), CURLUPART_URL);
}

std::string RequestStatus(const std::string& endpoint, std::chrono::seconds deadline) {
    const std::string url = StatusUrl(endpoint);
    base::CappedBody body;
    body.maxBytes = kMaxStatusBytes;
    // The optional lets construction fail inside the try while the handle lives on after it.
    // Declared after the body, it is destroyed first.
    std::optional<base::CurlEasy> curl;
    try {
        curl.emplace();
        curl->CollectInto(body);
    } catch (const std::runtime_error& error) {
        throw StatusError(error.what());
    }
    CURL* handle = curl->get();
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    // Covers the whole transfer; 120 seconds becomes 120000. The option reads a long, hence the
    // cast.
    curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS,
                     static_cast<long>(std::chrono::milliseconds(deadline).count()));
    const CURLcode result = curl_easy_perform(handle);
    // Checked before the transfer result, so that an oversized answer is reported as such even if
    // the transfer failed as well.
    if (body.tooLarge) {
        throw StatusError(url + " answered more than a status line");
    }
    if (result != CURLE_OK) {
        throw StatusError(curl->Message(result) + " - URL:" + url);
    }
    long status = 0;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    if (status != kStatusOk) {
        throw StatusError(url + " answered HTTP " + std::to_string(status));
    }
    std::string line = std::move(body.bytes);
    // Strips every trailing CR and LF, so a body of line breaks alone returns empty; breaks inside
    // the text stay.
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) {
        line.pop_back();
    }
    return line;
}

} // namespace cli
