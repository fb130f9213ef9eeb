/*
 * Checks base::EscapeForTerminal and base::AppendForTerminal against one table, so that both must
 * give the same printed form for each text. Printable text, letters beyond ASCII included, passes
 * unchanged, while the rows with controls, direction marks, backslashes or malformed UTF-8 expect
 * visible escapes.
 */
#include "base/TerminalText.h"

#include <ostream>
#include <string>

#include <gtest/gtest.h>

namespace {

struct EscapeCase {
    const char* name;
    std::string text;
    std::string printed;
};

void PrintTo(const EscapeCase& c, std::ostream* os) {
    *os << c.name;
}

class TerminalText : public testing::TestWithParam<EscapeCase> {};

TEST_P(TerminalText, EscapesWhatCouldActOnTheTerminal) {
    EXPECT_EQ(base::EscapeForTerminal(GetParam().text), GetParam().printed);
}

// The raw tab already in the string must survive: only the appended text is escaped.
TEST_P(TerminalText, AppendsTheSameAfterWhatIsThere) {
    std::string out = "EURUSD\t";
    base::AppendForTerminal(out, GetParam().text);
    EXPECT_EQ(out, "EURUSD\t" + GetParam().printed);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, TerminalText,
    testing::Values(
        EscapeCase{"Plain", "EURUSD 1.2 = (x)", "EURUSD 1.2 = (x)"},
        EscapeCase{"Letters", "Z\xC3\xBCrich \xE2\x82\xAC \xF0\x9F\x92\xB6",
                   "Z\xC3\xBCrich \xE2\x82\xAC \xF0\x9F\x92\xB6"},
        EscapeCase{"TabAndLineBreaks", "a\tb\nc\rd", "a\\x09b\\x0Ac\\x0Dd"},
        EscapeCase{"EscapeSequence", "\x1B]0;title\x07\x1B[2J", "\\x1B]0;title\\x07\\x1B[2J"},
        EscapeCase{"Delete", "a\x7F", "a\\x7F"},
        EscapeCase{"C1Control",
                   "a\xC2\x85"
                   "b\xC2\x9B",
                   "a\\u0085b\\u009B"},
        EscapeCase{"BidiOverride",
                   "abc\xE2\x80\xAE"
                   "def",
                   "abc\\u202Edef"},
        EscapeCase{"BidiIsolateAndMarks", "\xE2\x81\xA6\xE2\x80\x8F\xD8\x9C",
                   "\\u2066\\u200F\\u061C"},
        EscapeCase{"LineSeparator",
                   "a\xE2\x80\xA8"
                   "b",
                   "a\\u2028b"},
        EscapeCase{"Backslash", "a\\x41", "a\\\\x41"}, EscapeCase{"InvalidByte", "a\xFF", "a\\xFF"},
        EscapeCase{"TruncatedSequence", "a\xE2\x80", "a\\xE2\\x80"},
        EscapeCase{"OverlongForm", "\xC0\xAF", "\\xC0\\xAF"},
        EscapeCase{"Surrogate", "\xED\xA0\x80", "\\xED\\xA0\\x80"},
        EscapeCase{"Nul", std::string("a\0b", 3), "a\\x00b"},
        EscapeCase{"ControlAfterPlainRun", "1.08470\x1B[2J", "1.08470\\x1B[2J"},
        EscapeCase{"LetterAfterPlainRun", "EUR\xE2\x82\xAC\x1B", "EUR\xE2\x82\xAC\\x1B"},
        EscapeCase{"Empty", "", ""}),
    [](const auto& instance) { return std::string(instance.param.name); });

} // namespace
