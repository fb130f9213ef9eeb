/*
 * Compares a parsed request head with the bytes it was parsed from and names the first fault
 * found. The connection overload collects the fields through AddField and hands them to the other
 * one, which tests names and values, then the framing fields, then the layout through IsLaidOut.
 * The fields are views, not copies: OffsetIn turns them back into positions, so they must point
 * into the same buffer as the head. The reasons are string literals, so the caller frees nothing.
 */
#include "gateway/StrictHead.h"

#include <cstddef>
#include <cstdint>
#include <microhttpd.h>

namespace gateway {

namespace {

// The length is given because a view made from the literal alone would end at the first NUL and be
// empty.
constexpr std::string_view kLineEnd("\0\0", 2);

// The ranges are spelled out because isalnum depends on the locale.
bool IsTokenCharacter(char c) {
    if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
        return true;
    }
    return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

bool IsToken(std::string_view name) {
    if (name.empty()) {
        return false;
    }
    for (char c : name) {
        if (!IsTokenCharacter(c)) {
            return false;
        }
    }
    return true;
}

bool HasControl(std::string_view value) {
    for (char c : value) {
        // Without the cast, bytes from 0x80 up would be negative where char is signed and be taken
        // for control bytes; they are let through.
        const auto byte = static_cast<unsigned char>(c);
        if ((byte < 0x20 && byte != '\t') || byte == 0x7F) {
            return true;
        }
    }
    return false;
}

// Folds ASCII letters only, as field names and the coding name need.
bool Equal(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        const char x = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] - 'A' + 'a') : a[i];
        const char y = b[i] >= 'A' && b[i] <= 'Z' ? static_cast<char>(b[i] - 'A' + 'a') : b[i];
        if (x != y) {
            return false;
        }
    }
    return true;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// Where a view starts in head, or npos when it does not lie within it.
std::size_t OffsetIn(std::string_view head, std::string_view part) {
    // Compared as integers, since the order of pointers into unrelated buffers is unspecified.
    const auto begin = reinterpret_cast<std::uintptr_t>(head.data());
    const auto at = reinterpret_cast<std::uintptr_t>(part.data());
    // Each subtraction runs only after the test that keeps it from wrapping. In a head of 100
    // bytes a 10-byte part at 90 fits, and an 11-byte one does not.
    if (at < begin || at - begin > head.size() || part.size() > head.size() - (at - begin)) {
        return std::string_view::npos;
    }
    return at - begin;
}

// Whether the fields tile the head exactly, each "name:" then blanks, the
// value, blanks and CR LF, after a request line that ends in the version,
// and before the blank line that ends the head.
bool IsLaidOut(std::string_view head, std::string_view version,
               const std::vector<HeadField>& fields) {
    if (head.size() < kLineEnd.size()) {
        return false;
    }
    const std::size_t firstField =
        fields.empty() ? head.size() - kLineEnd.size() : OffsetIn(head, fields.front().name);
    // Counts back from the first field over the line end and the version. For "GET / HTTP/1.1"
    // without fields the head has 18 bytes, firstField is 16 and versionAt is 16 - 2 - 8 = 6. The
    // lower bound keeps versionAt at 1 or more, so the byte before it can be read.
    const std::size_t versionAt =
        firstField == std::string_view::npos || firstField < version.size() + 1 + kLineEnd.size()
            ? std::string_view::npos
            : firstField - kLineEnd.size() - version.size();
    if (versionAt == std::string_view::npos || head[versionAt - 1] != '\0' ||
        head.substr(versionAt, version.size()) != version ||
        head.substr(versionAt + version.size(), kLineEnd.size()) != kLineEnd) {
        return false;
    }
    std::size_t at = firstField;
    for (const HeadField& field : fields) {
        // Each field must begin just where the last one ended, so bytes that belong to no field
        // make the head fail.
        if (OffsetIn(head, field.name) != at) {
            return false;
        }
        at += field.name.size();
        if (at >= head.size() || head[at] != '\0') {
            return false;
        }
        ++at;
        while (at < head.size() && IsBlank(head[at])) {
            ++at;
        }
        // An empty value's position is not checked, since AddField may have supplied a literal
        // outside the head; the loop above has already passed the blanks.
        if (!field.value.empty()) {
            if (OffsetIn(head, field.value) != at) {
                return false;
            }
            at += field.value.size();
            while (at < head.size() && IsBlank(head[at])) {
                ++at;
            }
        }
        // at is never beyond head.size() here; substr would throw if it were. A line end that left
        // a single NUL fails this test.
        if (head.substr(at, kLineEnd.size()) != kLineEnd) {
            return false;
        }
        at += kLineEnd.size();
    }
    // Exactly the blank line must be left, no less and no more.
    return head.substr(at) == kLineEnd;
}

MHD_Result AddField(void* fields, MHD_ValueKind, const char* name, std::size_t nameSize,
                    const char* value, std::size_t valueSize) {
    // A null pointer becomes an empty view with size 0, whatever size came with it.
    static_cast<std::vector<HeadField>*>(fields)->push_back(HeadField{
        std::string_view(name == nullptr ? "" : name, name == nullptr ? 0 : nameSize),
        std::string_view(value == nullptr ? "" : value, value == nullptr ? 0 : valueSize)});
    // MHD_YES asks for the next field; MHD_NO would end the walk and leave later fields unchecked.
    return MHD_YES;
}

} // namespace

const char* HeadFault(std::string_view head, std::string_view version,
                      const std::vector<HeadField>& fields) {
    int lengths = 0;
    int codings = 0;
    bool chunked = false;
    for (const HeadField& field : fields) {
        if (!IsToken(field.name)) {
            return "a field name that is not a token";
        }
        if (HasControl(field.value)) {
            return "a control byte in a field value";
        }
        if (Equal(field.name, MHD_HTTP_HEADER_CONTENT_LENGTH)) {
            ++lengths;
        } else if (Equal(field.name, MHD_HTTP_HEADER_TRANSFER_ENCODING)) {
            ++codings;
            // The whole value must match, so "gzip, chunked" is refused. Only the last coding seen
            // is kept, which is enough because more than one is refused below.
            chunked = Equal(field.value, "chunked");
        }
    }
    if (lengths > 1) {
        return "more than one Content-Length";
    }
    if (codings > 0 && lengths > 0) {
        return "Content-Length beside Transfer-Encoding";
    }
    if (codings > 1 || (codings == 1 && !chunked)) {
        return "a transfer coding other than chunked";
    }
    // The comparison is exact, but it matters only when a Transfer-Encoding is present.
    if (codings > 0 && version != MHD_HTTP_VERSION_1_1) {
        return "Transfer-Encoding before HTTP/1.1";
    }
    if (!IsLaidOut(head, version, fields)) {
        return "a line that does not end in CR LF or continues the one before";
    }
    return nullptr;
}

const char* HeadFault(MHD_Connection* connection, const char* method, const char* version) {
    const MHD_ConnectionInfo* size =
        MHD_get_connection_info(connection, MHD_CONNECTION_INFO_REQUEST_HEADER_SIZE);
    if (size == nullptr || method == nullptr || version == nullptr) {
        return "a head the library does not show";
    }
    std::vector<HeadField> fields;
    MHD_get_connection_values_n(connection, MHD_HEADER_KIND, &AddField, &fields);
    // The head is taken to start at method, so that must be the library's own pointer and not a
    // copy of the text. The views are used only during this call.
    return HeadFault(std::string_view(method, size->header_size), version, fields);
}

} // namespace gateway
