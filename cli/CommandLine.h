#pragma once

#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace cli {

enum class Command { Board, Rate, Convert, History, Status, Help, Version };

// What the user asked for. Currency codes are upper-cased and checked.
struct CommandLine {
    Command command = Command::Help;
    std::string amount;
    std::string from;
    std::string to;
    // From history's --days: the calendar days back from today.
    int days = 90;
    // From convert's --date: the day whose rate converts.
    std::optional<std::chrono::sys_days> date;
    // From --decimal-separator; otherwise the locale's.
    std::optional<char> decimalSeparator;
    // From --deadline: the longest a request may take; otherwise the
    // transport's default.
    std::optional<std::chrono::seconds> deadline;
};

class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Whether the text is one character that cannot be part of a number, so that
// it can stand for the decimal separator: a printable ASCII character other
// than a digit, a sign, e, E or the space.
bool IsUsableDecimalSeparator(std::string_view text);

// Throws UsageError with a one-line reason for an unusable command line.
CommandLine ParseCommandLine(const std::vector<std::string>& arguments);

extern const char* const kUsageText;

// The exit statuses, and the words the usage text, the manual page and the
// README give them in (a test holds them to these).
namespace exitcode {
inline constexpr int kExitOk = 0;
inline constexpr int kExitUsage = 1;
inline constexpr int kExitNumber = 2;
inline constexpr int kExitService = 3;
inline constexpr int kExitFailure = 4;
} // namespace exitcode
inline constexpr const char* kExitStatusText =
    "0 done, 1 usage error, 2 the amount is not a number or its conversion overflows, 3 the "
    "quote service could not be reached, answered badly or with prices that give no rate (a "
    "NaN or zero bid), or keeps no rate of the date asked, 4 the output could not be written (a "
    "full disk, a closed pipe) or any "
    "other failure.";

} // namespace cli
