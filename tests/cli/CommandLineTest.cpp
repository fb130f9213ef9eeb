/*
 * Checks how an argument list becomes a command with its operands and options, calling the parser
 * directly without a process or a server. Accepted lines are compared field by field, while
 * refused ones must throw UsageError, and for the deadline and the separator the exact message is
 * compared too. Most checks are tables of parameters, each run by one short test body, so a new
 * case is usually a new table row. The last test leaves the parser and holds the usage text, the
 * manual page and the README to one wording of the exit statuses.
 */
#include "cli/CommandLine.h"

#include <chrono>
#include <optional>

#include <gtest/gtest.h>

#include "tests/support/DocumentText.h"

namespace {

using cli::Command;
using cli::ParseCommandLine;
using cli::UsageError;

// What the parser should make of the arguments. The amount is expected as typed, the currency
// codes in upper case, and operands that a command does not have as empty strings. No separator
// means that the option was not given, which differs from giving "." explicitly.
struct ParsedCase {
    std::vector<std::string> arguments;
    Command command;
    std::string amount;
    std::string from;
    std::string to;
    std::optional<char> separator;
};

void PrintTo(const ParsedCase& c, std::ostream* os) {
    for (const std::string& argument : c.arguments) {
        *os << '[' << argument << "] ";
    }
}

class ParsesCommandLine : public testing::TestWithParam<ParsedCase> {};

TEST_P(ParsesCommandLine, IntoCommandAndArguments) {
    const ParsedCase& c = GetParam();
    const cli::CommandLine parsed = ParseCommandLine(c.arguments);
    EXPECT_EQ(parsed.command, c.command);
    EXPECT_EQ(parsed.amount, c.amount);
    EXPECT_EQ(parsed.from, c.from);
    EXPECT_EQ(parsed.to, c.to);
    EXPECT_EQ(parsed.decimalSeparator, c.separator);
}

// Codes are accepted in any case, so "jPy" becomes JPY. --version wins over a command that follows
// it, and help works with or without the dashes.
INSTANTIATE_TEST_SUITE_P(
    Commands, ParsesCommandLine,
    testing::Values(
        ParsedCase{{"board"}, Command::Board, "", "", "", std::nullopt},
        ParsedCase{{"status"}, Command::Status, "", "", "", std::nullopt},
        ParsedCase{{"rate", "EUR", "USD"}, Command::Rate, "", "EUR", "USD", {}},
        ParsedCase{{"rate", "eur", "jPy"}, Command::Rate, "", "EUR", "JPY", {}},
        ParsedCase{{"convert", "12.5", "GBP", "CHF"}, Command::Convert, "12.5", "GBP", "CHF", {}},
        // An amount is taken as typed, even one that looks like an option.
        ParsedCase{{"convert", "-5", "EUR", "USD"}, Command::Convert, "-5", "EUR", "USD", {}},
        ParsedCase{{"--decimal-separator", ",", "convert", "1,5", "EUR", "USD"},
                   Command::Convert,
                   "1,5",
                   "EUR",
                   "USD",
                   ','},
        ParsedCase{{"--decimal-separator", "'", "board"}, Command::Board, "", "", "", '\''},
        ParsedCase{{"--decimal-separator", ".", "board"}, Command::Board, "", "", "", '.'},
        ParsedCase{{"--help"}, Command::Help, "", "", "", {}},
        ParsedCase{{"--version"}, Command::Version, "", "", "", {}},
        ParsedCase{{"--version", "board"}, Command::Version, "", "", "", {}},
        ParsedCase{{"help"}, Command::Help, "", "", "", {}}));

class RejectsCommandLine : public testing::TestWithParam<std::vector<std::string>> {};

TEST_P(RejectsCommandLine, WithUsageError) {
    EXPECT_THROW(ParseCommandLine(GetParam()), UsageError);
}

// Position matters. --decimal-separator and --deadline belong before the command, --days and
// --date after the operands, and each of the latter goes with one command only: --days with
// history, --date with convert. In "--deadline board" the command is taken as the option's value,
// which is no number. Missing and surplus operands are refused alike.
INSTANTIATE_TEST_SUITE_P(
    Errors, RejectsCommandLine,
    testing::Values(std::vector<std::string>{}, std::vector<std::string>{"convert"},
                    std::vector<std::string>{"rate", "EUR"},
                    std::vector<std::string>{"rate", "EUR", "USD", "JPY"},
                    std::vector<std::string>{"rate", "EUR", "BTC"},
                    std::vector<std::string>{"rate", "EURO", "USD"},
                    std::vector<std::string>{"board", "extra"},
                    std::vector<std::string>{"status", "now"}, std::vector<std::string>{"exchange"},
                    std::vector<std::string>{"--decimal-separator"},
                    std::vector<std::string>{"--deadline"},
                    std::vector<std::string>{"--deadline", "board"},
                    std::vector<std::string>{"--deadline", "-3", "board"},
                    std::vector<std::string>{"--deadline", "99999999999999999999", "board"},
                    std::vector<std::string>{"--decimal-separator", ",,", "board"},
                    std::vector<std::string>{"--verbose", "board"},
                    std::vector<std::string>{"board", "--decimal-separator", ","},
                    std::vector<std::string>{"history", "EUR"},
                    std::vector<std::string>{"history", "EUR", "USD", "--days"},
                    std::vector<std::string>{"history", "EUR", "USD", "--date", "2026-12-14"},
                    std::vector<std::string>{"history", "EUR", "USD", "--days", "90", "x"},
                    std::vector<std::string>{"--days", "90", "history", "EUR", "USD"},
                    std::vector<std::string>{"convert", "1", "EUR", "USD", "--date"},
                    std::vector<std::string>{"convert", "1", "EUR", "USD", "--days", "9"},
                    std::vector<std::string>{"rate", "EUR", "USD", "--date", "2026-12-14"}));

// History's span and convert's date: the history command with the defaults,
// and both options parsed whole.
TEST(HistoryOptions, TakeASpanFromOneDayToAYearAndACalendarDay) {
    const cli::CommandLine history = ParseCommandLine({"history", "gbp", "JPY"});
    EXPECT_EQ(history.command, Command::History);
    EXPECT_EQ(history.from, "GBP");
    EXPECT_EQ(history.to, "JPY");
    // The span when --days is left out.
    EXPECT_EQ(history.days, 90);
    EXPECT_EQ(ParseCommandLine({"history", "EUR", "USD", "--days", "1"}).days, 1);
    EXPECT_EQ(ParseCommandLine({"history", "EUR", "USD", "--days", "366"}).days, 366);
    // 0 and 367 lie just outside the range. The others must fail as a whole: "9 " may not be read
    // as 9, nor "1.5" as 1, and the twenty-digit number may not wrap round into the range.
    for (const char* days : {"0", "367", "-1", "+5", "9 ", "1.5", "", "99999999999999999999"}) {
        EXPECT_THROW(ParseCommandLine({"history", "EUR", "USD", "--days", days}), UsageError)
            << days;
    }
    // Without --date the field stays empty, so a caller can tell an undated conversion from a
    // dated one.
    EXPECT_FALSE(ParseCommandLine({"convert", "1", "EUR", "USD"}).date);
    const cli::CommandLine dated =
        ParseCommandLine({"convert", "-2", "EUR", "USD", "--date", "2024-02-29"});
    EXPECT_EQ(dated.command, Command::Convert);
    EXPECT_EQ(dated.amount, "-2");
    using namespace std::chrono;
    EXPECT_EQ(dated.date, sys_days(year(2024) / February / 29));
    // 2023 is no leap year, so its 29 February is refused while that of 2024 passes above. The
    // form is four, two and two digits joined by hyphens; "-026-01-01" has the right length, but a
    // sign stands where a digit must be.
    for (const char* date : {"2023-02-29", "2026-13-01", "2026-1-01", "2026-01-1", "20260101",
                             "2026/01/01", "2026-01-01x", "-026-01-01", "2026-0a-01", ""}) {
        EXPECT_THROW(ParseCommandLine({"convert", "1", "EUR", "USD", "--date", date}), UsageError)
            << date;
    }
}

// Parsed whole: trailing characters, a sign or a space are refused, not
// read as far as they go.
class RejectsDeadline : public testing::TestWithParam<std::string> {};

TEST_P(RejectsDeadline, NamingTheOptionAndItsRange) {
    // EXPECT_THROW would check the type but not the text, so the exception is caught here. FAIL()
    // leaves the test at once when nothing is thrown.
    try {
        ParseCommandLine({"--deadline", GetParam(), "board"});
        FAIL() << "accepted";
    } catch (const UsageError& error) {
        EXPECT_STREQ(error.what(), "--deadline takes a whole number of seconds from 1 to 86400");
    }
}

// Leading zeros alone are no reason to refuse a value, since 007 is accepted as 7; the long one
// here fails because it comes to 86401, one above the limit.
INSTANTIATE_TEST_SUITE_P(Values, RejectsDeadline,
                         testing::Values("0", "-0", "86401", "12ab", "+5", " 5", "5 ", "1e3",
                                         "0x10", "", "000000000000086401"));

class RejectsDecimalSeparator : public testing::TestWithParam<std::string> {};

// With 0 the price 1.2 reads as 102; with e 1.8 prints as 1e8; a character of
// several bytes would be cut to its first.
TEST_P(RejectsDecimalSeparator, ThatCouldBePartOfANumber) {
    // The predicate and the parser are both asked, so they cannot drift apart on what counts as
    // usable.
    EXPECT_FALSE(cli::IsUsableDecimalSeparator(GetParam()));
    try {
        ParseCommandLine({"--decimal-separator", GetParam(), "rate", "EUR", "USD"});
        FAIL() << "accepted";
    } catch (const UsageError& error) {
        EXPECT_STREQ(error.what(), "--decimal-separator takes one character that cannot be part "
                                   "of a number: not a digit, sign, e, E, space or control "
                                   "character");
    }
}

// Besides the characters found in numbers, the list has DEL as a control character, two characters
// of two bytes each, and the lone byte FF, which is refused although its length is one. The empty
// string and ",," are refused for their length.
INSTANTIATE_TEST_SUITE_P(Separators, RejectsDecimalSeparator,
                         testing::Values("0", "5", "9", "+", "-", "e", "E", " ", "\t", "\x7F",
                                         "\xC3\xA9", "\xD9\xAB", "\xFF", "", ",,"));

class AcceptsDecimalSeparator : public testing::TestWithParam<std::string> {};

TEST_P(AcceptsDecimalSeparator, ThatCannotBePartOfANumber) {
    EXPECT_TRUE(cli::IsUsableDecimalSeparator(GetParam()));
}

// "!" and "~" are the first and last printable ASCII characters after the space, next to values
// that are refused. "d" and "D" come right before the exponent letters and show that letters as
// such are allowed.
INSTANTIATE_TEST_SUITE_P(Separators, AcceptsDecimalSeparator,
                         testing::Values(".", ",", "'", "_", "/", "!", "~", "d", "D"));

// Every case has to end in the board command, because the test expects Command::Board whatever the
// arguments are.
struct DeadlineCase {
    std::vector<std::string> arguments;
    std::optional<std::chrono::seconds> deadline;
};

void PrintTo(const DeadlineCase& c, std::ostream* os) {
    for (const std::string& argument : c.arguments) {
        *os << '[' << argument << "] ";
    }
}

class ParsesDeadline : public testing::TestWithParam<DeadlineCase> {};

TEST_P(ParsesDeadline, InWholeSecondsBesideTheOtherOptions) {
    const cli::CommandLine parsed = ParseCommandLine(GetParam().arguments);
    EXPECT_EQ(parsed.command, Command::Board);
    EXPECT_EQ(parsed.deadline, GetParam().deadline);
}

// Both ends of the range are accepted, 007 is read as decimal 7, and the two options may come in
// either order. Without the option there is no deadline in the result, so the parser itself puts
// in no default.
INSTANTIATE_TEST_SUITE_P(
    Deadlines, ParsesDeadline,
    testing::Values(DeadlineCase{{"board"}, std::nullopt},
                    DeadlineCase{{"--deadline", "1", "board"}, std::chrono::seconds(1)},
                    DeadlineCase{{"--deadline", "007", "board"}, std::chrono::seconds(7)},
                    DeadlineCase{{"--deadline", "86400", "--decimal-separator", ",", "board"},
                                 std::chrono::seconds(86400)},
                    DeadlineCase{{"--decimal-separator", ",", "--deadline", "30", "board"},
                                 std::chrono::seconds(30)}));

// The exit statuses are written once; the usage text, the manual page and
// the README say them in the same words.
TEST(ExitStatus, DocumentsSayWhatTheProgramReturns) {
    const std::string manual =
        testsupport::Unwrapped(testsupport::SourceFile("packaging/currency-converter-cli.1"));
    const std::string readme = testsupport::Unwrapped(testsupport::SourceFile("README.md"));
    // A document that yields no text stops the test here, which tells it apart from one whose
    // wording differs.
    ASSERT_FALSE(manual.empty());
    ASSERT_FALSE(readme.empty());
    const std::string text = std::string("Exit status: ") + cli::kExitStatusText;
    // The texts are compared after Unwrapped, so a sentence broken over several lines can still
    // match. In the manual the words must follow the .SH heading directly, which is why that
    // search has its own prefix.
    EXPECT_NE(testsupport::Unwrapped(cli::kUsageText).find(text), std::string::npos);
    EXPECT_NE(readme.find(text), std::string::npos);
    EXPECT_NE(manual.find(std::string(".SH EXIT STATUS ") + cli::kExitStatusText),
              std::string::npos);
}

} // namespace
