/*
 * Turns the program's arguments into one CommandLine value and holds the usage text.
 * ParseCommandLine first consumes the leading options, then takes the next argument as the command
 * and hands that command's arguments to the small converters in the unnamed namespace. Each
 * converter either returns a checked value or throws UsageError with a message that names what was
 * expected, so the first bad argument ends the parse and no partly filled result reaches the
 * caller. Nothing here prints or contacts the quote service.
 */
#include "cli/CommandLine.h"

#include <algorithm>
#include <cctype>
#include <string_view>

#include "base/Deadlines.h"
#include "base/WholeNumber.h"
#include "rates/CurrencyCodes.h"

namespace cli {

// Both numbers are typed by hand into string literals, so a changed constant stops the build here
// until the texts are brought into line.
static_assert(base::kLongestRequestDeadline.count() == 86400 &&
                  base::kDefaultRequestDeadline.count() == 120,
              "the usage text and the --deadline message name these");

// A raw string: line breaks and indentation are printed exactly as they stand, and backslashes
// such as the one in \xHH need no escape.
const char* const kUsageText =
    R"(Usage: currency-converter-cli [--decimal-separator C] [--deadline SECONDS]
                              COMMAND
       currency-converter-cli --help | --version

Commands:
  board                    the rates board: pair, bid, ask and change of every
                           quote, tab-separated (two requests; the change is
                           taken against the first answer)
  rate FROM TO             the rate sentence, e.g. "1 EUR = 1.2 USD"
  convert AMOUNT FROM TO [--date YYYY-MM-DD]
                           the converted amount, rounded to four decimals; with
                           --date at that day's rate, or at the last
                           publication day before it, named on stderr
  history FROM TO [--days N]
                           the rate on each day the quote server keeps among
                           the last N calendar days (UTC, today included; 1 to
                           366, default 90): YYYY-MM-DD, a tab and the rate,
                           oldest first
  status                   the quote server's status (GET /status at the
                           endpoint's scheme, host and port), one line per
                           source: for the local gateway the date of the
                           rates it serves and whether they are out of date,
                           its last fetch attempt, that attempt's outcome
                           and the next attempt

FROM and TO are among AUD CAD CHF EUR GBP HKD JPY MXN NOK NZD PLN SEK SGD TRY
USD XAG XAU ZAR. Numbers are read and written with the locale's decimal
separator unless --decimal-separator gives one: a printable ASCII character
other than a digit, sign, e or E. A locale separator that is not one such
character is replaced by ".".

Texts from the quote service are printed with control and bidirectional
characters escaped (\xHH, \uHHHH) and a backslash doubled.

The quote service is CURRENCY_CONVERTER_ENDPOINT when set, else the default
endpoint. A request ends after --deadline SECONDS (1 to 86400; default 120)
however slowly its answer arrives.

Exit status: 0 done, 1 usage error, 2 the amount is not a number or its
conversion overflows, 3 the quote service could not be reached, answered
badly or with prices that give no rate (a NaN or zero bid), or keeps no rate
of the date asked, 4 the output could not be written (a full disk, a closed pipe) or any other failure.
Nothing is written on an error: the output is whole or absent.
)";

namespace {

// Accepts any letter case by upper-casing a copy: "eur" becomes "EUR" and is then looked up in the
// list. The error quotes the text as it was typed.
std::string CurrencyArgument(const std::string& text) {
    std::string code = text;
    // The parameter is unsigned char because std::toupper is undefined for negative values, which
    // a plain char can hold for non-ASCII bytes.
    std::transform(code.begin(), code.end(), code.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    if (std::find(rates::kCurrencyCodes.begin(), rates::kCurrencyCodes.end(), code) ==
        rates::kCurrencyCodes.end()) {
        throw UsageError("unknown currency '" + text + "'");
    }
    return code;
}

// The count is exact, so surplus arguments are refused as well as missing ones.
void ExpectArgumentCount(const std::vector<std::string>& rest, std::size_t count,
                         std::string_view command) {
    if (rest.size() != count) {
        throw UsageError(std::string(command) + " takes " + std::to_string(count) + " argument" +
                         (count == 1 ? "" : "s"));
    }
}

// Whole seconds in decimal digits, from 1 to a day.
std::chrono::seconds DeadlineArgument(const std::string& text) {
    const std::optional<std::chrono::seconds::rep> seconds =
        base::WholeNumber<std::chrono::seconds::rep>(text, 1,
                                                     base::kLongestRequestDeadline.count());
    if (!seconds) {
        throw UsageError("--deadline takes a whole number of seconds from 1 to 86400");
    }
    return std::chrono::seconds(*seconds);
}

// The span of history's --days: as many calendar days as the server answers.
constexpr int kMaxDays = 366;

// The limit in the message is a literal and has to follow kMaxDays when that changes.
int DaysArgument(const std::string& text) {
    const std::optional<int> days = base::WholeNumber<int>(text, 1, kMaxDays);
    if (!days) {
        throw UsageError("--days takes a whole number of days from 1 to 366");
    }
    return *days;
}

// Works in two steps: the shape, then the calendar. "2024-02-29" splits into 2024, 2 and 29 and is
// accepted; "2023-02-29" has the right shape but is no day of the calendar, so it falls through to
// the same error as malformed text.
std::chrono::sys_days DateArgument(const std::string& text) {
    constexpr std::size_t kDateLength = 10;
    bool shaped = text.size() == kDateLength;
    // Stops at the first wrong character; positions 4 and 7 must be hyphens, the other eight
    // digits.
    for (std::size_t i = 0; shaped && i < text.size(); ++i) {
        shaped = i == 4 || i == 7 ? text[i] == '-' : text[i] >= '0' && text[i] <= '9';
    }
    if (shaped) {
        const auto number = [&](std::size_t from, std::size_t count) {
            // Sees at most four characters, already known to be digits, so std::stoi can neither
            // fail nor overflow.
            return std::stoi(text.substr(from, count));
        };
        const std::chrono::year_month_day day{
            std::chrono::year(number(0, 4)),
            std::chrono::month(static_cast<unsigned>(number(5, 2))),
            std::chrono::day(static_cast<unsigned>(number(8, 2)))};
        // Must come before the conversion: sys_days would silently roll 2023-02-29 over to 1
        // March.
        if (day.ok()) {
            return std::chrono::sys_days(day);
        }
    }
    throw UsageError("--date takes a day of the calendar as YYYY-MM-DD");
}

} // namespace

bool IsUsableDecimalSeparator(std::string_view text) {
    // Counts bytes, so a separator that takes several bytes in UTF-8 is refused here.
    if (text.size() != 1) {
        return false;
    }
    const char c = text.front();
    // Printable ASCII without the space: the rates engine works on single
    // bytes, and a control character would act on the terminal.
    constexpr char kFirstVisible = '!';
    constexpr char kLastVisible = '~';
    // Digits, signs and the exponent letter can all occur within a number such as 1e-5, so none of
    // them can also separate decimals. Bytes beyond ASCII fail the range test whether char is
    // signed or not.
    return c >= kFirstVisible && c <= kLastVisible && (c < '0' || c > '9') && c != '+' &&
           c != '-' && c != 'e' && c != 'E';
}

CommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
    CommandLine result;
    std::size_t i = 0;
    // Options come before the command, so that an amount such as "-5" is
    // never taken for one.
    while (i < arguments.size() && arguments[i].starts_with("--")) {
        const std::string& option = arguments[i];
        if (option == "--help") {
            // Returns at once: later arguments are not looked at, but options before this one have
            // already been checked and can still throw.
            return result;
        }
        if (option == "--version") {
            result.command = Command::Version;
            return result;
        }
        if (option == "--deadline") {
            // A missing value is passed on as empty text, which avoids reading past the end of the
            // arguments.
            result.deadline = DeadlineArgument(i + 1 < arguments.size() ? arguments[i + 1] : "");
            i += 2;
            continue;
        }
        // Past this test the option can only be --decimal-separator, so a new option has to be
        // handled above it.
        if (option != "--decimal-separator") {
            throw UsageError("unknown option '" + option + "'");
        }
        if (i + 1 >= arguments.size() || !IsUsableDecimalSeparator(arguments[i + 1])) {
            throw UsageError("--decimal-separator takes one character that cannot be part of a "
                             "number: not a digit, sign, e, E, space or control character");
        }
        result.decimalSeparator = arguments[i + 1][0];
        // Steps over the option and its value. A repeated option overwrites the earlier value, so
        // the last one counts.
        i += 2;
    }
    if (i >= arguments.size()) {
        throw UsageError("no command given");
    }
    const std::string& command = arguments[i];
    // The check above guarantees that i is a valid index, so this range is at worst empty, when
    // the command is the last argument.
    const std::vector<std::string> rest(arguments.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                                        arguments.end());
    if (command == "board") {
        ExpectArgumentCount(rest, 0, command);
        result.command = Command::Board;
    } else if (command == "rate") {
        ExpectArgumentCount(rest, 2, command);
        result.command = Command::Rate;
        result.from = CurrencyArgument(rest[0]);
        result.to = CurrencyArgument(rest[1]);
    } else if (command == "convert") {
        // "convert 10 EUR USD --date 2024-02-29" leaves five arguments with --date at index 3.
        // Five arguments without it there reach the next test and are refused, since only three
        // may stand alone.
        if (rest.size() == 5 && rest[3] == "--date") {
            result.date = DateArgument(rest[4]);
        } else if (rest.size() != 3) {
            throw UsageError("convert takes 3 arguments, and --date YYYY-MM-DD after them");
        }
        result.command = Command::Convert;
        // Kept as text and not checked here, so a malformed amount raises no UsageError in this
        // parser.
        result.amount = rest[0];
        result.from = CurrencyArgument(rest[1]);
        result.to = CurrencyArgument(rest[2]);
    } else if (command == "history") {
        // The same scheme as for convert: four arguments with --days at index 2, or exactly two,
        // which leave result.days at its initial value.
        if (rest.size() == 4 && rest[2] == "--days") {
            result.days = DaysArgument(rest[3]);
        } else if (rest.size() != 2) {
            throw UsageError("history takes 2 arguments, and --days N after them");
        }
        result.command = Command::History;
        result.from = CurrencyArgument(rest[0]);
        result.to = CurrencyArgument(rest[1]);
    } else if (command == "status") {
        ExpectArgumentCount(rest, 0, command);
        result.command = Command::Status;
    } else if (command == "help") {
        // Unlike the other commands, this one ignores further arguments.
        result.command = Command::Help;
    } else {
        throw UsageError("unknown command '" + command + "'");
    }
    return result;
}

} // namespace cli
