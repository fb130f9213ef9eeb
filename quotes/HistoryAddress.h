#pragma once

#include <string>
#include <string_view>

namespace quotes {

// Where the quote service's gateway answers the history of a pair.
inline constexpr std::string_view kHistoryPath = "/history";

// The endpoint URL with its path, query and fragment replaced by
// /history?pair=PAIR&days=DAYS: the same scheme, user part, host and port.
// The pair is two three-letter codes in capitals and days from 1 to 366;
// anything else, or an endpoint that does not parse, throws
// InvalidRequestError, so that no text of the caller's ends up in the URL.
std::string HistoryUrl(const std::string& endpointUrl, std::string_view pair, int days);

} // namespace quotes
