/*
 * Gives the number exceptions their texts: one fixed text per kind of arithmetic error, and one
 * that quotes the rejected input.
 */
#include "numbers/NumberErrors.h"

namespace numbers {
namespace {

const char* ArithmeticMessage(ArithmeticError::Kind kind) {
    switch (kind) {
    case ArithmeticError::Kind::InvalidOperation:
        return "Invalid floating point operation";
    case ArithmeticError::Kind::DivisionByZero:
        return "Floating point division by zero";
    case ArithmeticError::Kind::Overflow:
        return "Floating point overflow";
    }
    return "Invalid floating point operation";
}

} // namespace

// The base class is built before m_kind, so the text is chosen from the parameter and not from the
// member.
ArithmeticError::ArithmeticError(Kind kind)
    : std::runtime_error(ArithmeticMessage(kind))
    , m_kind(kind) {}

ConversionError::ConversionError(const std::string& text)
    : std::runtime_error("'" + text + "' is not a valid floating point value") {}

} // namespace numbers
