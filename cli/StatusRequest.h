#pragma once

#include <chrono>
#include <stdexcept>
#include <string>
#include <vector>

namespace cli {

// The status request failed: the server could not be reached or gave no status.
class StatusError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The address of the status line on the server of a quote service endpoint:
// the endpoint's scheme, host and port with the path /status. Throws
// StatusError for an endpoint that is not an http or https URL.
std::string StatusUrl(const std::string& endpoint);

// GETs the status line of the server behind the endpoint and returns it
// without its line end, within the deadline. Throws StatusError.
std::string RequestStatus(const std::string& endpoint, std::chrono::seconds deadline);

// One line for people per source of a status line ({"sources":[...]}, or
// the one source of an older gateway's flat object), e.g.
// "ECB: rates of 2026-12-14; last attempt 2026-12-15T15:00:02Z: ok; next
// attempt 2026-12-16T15:00:00Z". Throws StatusError when the line is not
// such a status.
std::vector<std::string> StatusLines(const std::string& status);

} // namespace cli
