#pragma once

#include <stdexcept>

namespace base {

// The parser refused the bytes; what() is the parser's own message, or our
// text for a refused document type declaration or nesting depth.
class XmlParseError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace base
