#pragma once

#include <string_view>
#include <vector>

struct MHD_Connection;

namespace gateway {

// One header field of a request, as views into its head.
struct HeadField {
    std::string_view name;
    std::string_view value;
};

// Why a request head cannot be taken, or nullptr. Refused: framing that two
// servers could read two ways (Content-Length beside Transfer-Encoding, two
// Content-Lengths, a transfer coding other than chunked, or one in
// HTTP/1.0), a field name that is not a token (a space before the colon), a
// control byte other than tab in a value, and any line that does not end in
// CR LF or that continues the one before (obs-fold).
//
// head is the request head as libmicrohttpd keeps it after parsing it in
// place, from the method to the end of the blank line: every byte is the
// client's except the separators it cut, the request line's spaces, each
// field's colon and each line end, which it overwrote with NUL. fields point
// into head, in order; version is the request line's protocol.
const char* HeadFault(std::string_view head, std::string_view version,
                      const std::vector<HeadField>& fields);

// The same for a request whose head libmicrohttpd has just parsed: method
// and version are the access handler's own arguments.
const char* HeadFault(MHD_Connection* connection, const char* method, const char* version);

} // namespace gateway
