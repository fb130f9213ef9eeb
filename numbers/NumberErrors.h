#pragma once

#include <stdexcept>
#include <string>

namespace numbers {

// An arithmetic error of the program's arithmetic setting. what() is exactly
// one of the three texts below.
class ArithmeticError : public std::runtime_error {
public:
    enum class Kind { InvalidOperation, DivisionByZero, Overflow };

    explicit ArithmeticError(Kind kind);
    Kind kind() const noexcept { return m_kind; }

private:
    Kind m_kind;
};

// Text that is not a number: "'%s' is not a valid floating point value".
class ConversionError : public std::runtime_error {
public:
    explicit ConversionError(const std::string& text);
};

} // namespace numbers
