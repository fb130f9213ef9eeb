#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace cli {

enum class Command { Board, Rate, Convert, Help };

// What the user asked for. Currency codes are upper-cased and checked.
struct CommandLine {
    Command command = Command::Help;
    std::string amount;
    std::string from;
    std::string to;
    // From --decimal-separator; otherwise the locale's.
    std::optional<char> decimalSeparator;
};

class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Throws UsageError with a one-line reason for an unusable command line.
CommandLine ParseCommandLine(const std::vector<std::string>& arguments);

extern const char* const kUsageText;

} // namespace cli
