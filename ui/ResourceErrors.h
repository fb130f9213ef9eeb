#pragma once

#include <stdexcept>
#include <string>

namespace ui {

// An embedded resource that does not exist: "Resource %s not found".
class ResourceNotFoundError : public std::runtime_error {
public:
    explicit ResourceNotFoundError(const std::string& name);
};

// Data that the JPEG decoder rejects: "JPEG error #%d" with the decoder's
// message code.
class JpegError : public std::runtime_error {
public:
    explicit JpegError(int code);
    int code() const noexcept { return m_code; }

private:
    int m_code;
};

} // namespace ui
