/*
 * Both constructors build the whole message for the base class, so what() returns it.
 */
#include "ui/ResourceErrors.h"

namespace ui {

ResourceNotFoundError::ResourceNotFoundError(const std::string& name)
    : std::runtime_error("Resource " + name + " not found") {}

JpegError::JpegError(int code)
    : std::runtime_error("JPEG error #" + std::to_string(code))
    , m_code(code) {}

} // namespace ui
