#include "gateway/RequestLog.h"

#include <utility>

namespace gateway {

namespace {

// The next UTF-8 sequence at the start of text: its code point and length,
// or length 0 when the bytes are no well-formed UTF-8.
std::pair<char32_t, std::size_t> DecodeUtf8(std::string_view text) {
    const auto lead = static_cast<unsigned char>(text[0]);
    std::size_t length = 0;
    char32_t point = 0;
    char32_t least = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        point = lead & 0x1FU;
        least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        point = lead & 0x0FU;
        least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        point = lead & 0x07U;
        least = 0x10000;
    } else {
        return {0, 0};
    }
    if (text.size() < length) {
        return {0, 0};
    }
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[i]);
        if ((next & 0xC0U) != 0x80U) {
            return {0, 0};
        }
        point = (point << 6) | (next & 0x3FU);
    }
    if (point < least || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) {
        return {0, 0};
    }
    return {point, length};
}

bool IsInvisibleControl(char32_t point) {
    return (point >= 0x80 && point <= 0x9F) || point == 0x061C || point == 0x200E ||
           point == 0x200F || (point >= 0x2028 && point <= 0x202E) ||
           (point >= 0x2066 && point <= 0x2069);
}

void AppendHex(std::string& out, unsigned value, int digits) {
    static constexpr std::string_view kDigits = "0123456789abcdef";
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) {
        out += kDigits[(value >> static_cast<unsigned>(shift)) & 0xFU];
    }
}

} // namespace

std::string EscapeForLog(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte == '\\') {
            out += "\\\\";
            ++i;
        } else if (byte < 0x20 || byte == 0x7F) {
            out += "\\x";
            AppendHex(out, byte, 2);
            ++i;
        } else if (byte < 0x80) {
            out += static_cast<char>(byte);
            ++i;
        } else if (const auto [point, length] = DecodeUtf8(text.substr(i)); length == 0) {
            out += "\\x";
            AppendHex(out, byte, 2);
            ++i;
        } else {
            if (IsInvisibleControl(point)) {
                out += "\\u";
                AppendHex(out, static_cast<unsigned>(point), 4);
            } else {
                out.append(text.substr(i, length));
            }
            i += length;
        }
    }
    return out;
}

void RequestLog::SetStream(std::ostream* stream) {
    std::lock_guard lock(m_mutex);
    m_stream = stream;
}

void RequestLog::SetLimits(std::size_t maxRequests, std::size_t maxBodyBytes) {
    std::lock_guard lock(m_mutex);
    m_maxRequests = maxRequests;
    m_maxBodyBytes = maxBodyBytes;
    Trim();
}

void RequestLog::Trim() {
    while (!m_requests.empty() &&
           (m_requests.size() > m_maxRequests || m_bodyBytes > m_maxBodyBytes)) {
        m_bodyBytes -= m_requests.front().body.size();
        m_requests.pop_front();
    }
}

void RequestLog::Record(LoggedRequest logged) {
    std::lock_guard lock(m_mutex);
    if (m_stream != nullptr) {
        // Everything here came from the client: escaped, so that no byte of it
        // can move the cursor, recolour the terminal or reorder the line.
        *m_stream << EscapeForLog(logged.method) << ' ' << EscapeForLog(logged.target) << " port "
                  << logged.remotePort << " SOAPAction " << EscapeForLog(logged.soapAction) << ' '
                  << (logged.operation.empty() ? "-" : EscapeForLog(logged.operation)) << " -> "
                  << logged.status << '\n'
                  << std::flush;
    }
    m_bodyBytes += logged.body.size();
    m_requests.push_back(std::move(logged));
    Trim();
}

std::vector<LoggedRequest> RequestLog::requests() const {
    std::lock_guard lock(m_mutex);
    return {m_requests.begin(), m_requests.end()};
}

} // namespace gateway
