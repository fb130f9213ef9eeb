#include "quotes/RatesProvenance.h"

#include <cctype>
#include <optional>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

namespace quotes {
namespace {

// The parsed value written back in one canonical line: "simulated", the
// groups joined by " | ", or "none".
std::string Canonical(const std::optional<RatesProvenance>& provenance) {
    if (!provenance)
        return "none";
    if (provenance->simulated)
        return provenance->groups.empty() ? "simulated" : "simulated with groups";
    std::string text;
    for (const ProvenanceGroup& group : provenance->groups) {
        if (!text.empty())
            text += " | ";
        text += group.source + " " + group.date + (group.outOfDate ? " out-of-date " : " ");
        for (std::size_t i = 0; i < group.ids.size(); ++i)
            text += (i == 0 ? "" : ",") + group.ids[i];
    }
    return text;
}

struct ProvenanceCase {
    const char* name;
    std::string value;
    const char* parsed;
};

void PrintTo(const ProvenanceCase& c, std::ostream* os) {
    *os << c.name;
}

class RatesProvenanceParsing : public testing::TestWithParam<ProvenanceCase> {};

TEST_P(RatesProvenanceParsing, KeepsWhatParsesAndLeavesOutTheRest) {
    EXPECT_EQ(Canonical(ParseRatesProvenance(GetParam().value)), GetParam().parsed);
}

INSTANTIATE_TEST_SUITE_P(
    HeaderValues, RatesProvenanceParsing,
    testing::Values(
        // Each shape of the value.
        ProvenanceCase{"simulated", "simulated", "simulated"},
        ProvenanceCase{"one group", "ECB 2026-12-31 EURUSD,USDJPY,GBPUSD",
                       "ECB 2026-12-31 EURUSD,USDJPY,GBPUSD"},
        ProvenanceCase{"two groups, the second out of date",
                       "ECB 2026-12-31 EURUSD,USDJPY,GBPUSD; NBU 2027-01-03 out-of-date "
                       "XAUUSD,XAGUSD",
                       "ECB 2026-12-31 EURUSD,USDJPY,GBPUSD | NBU 2027-01-03 out-of-date "
                       "XAUUSD,XAGUSD"},
        ProvenanceCase{"one source with two dates", "ECB 2026-12-31 EURUSD; ECB 2026-12-17 USDTRY",
                       "ECB 2026-12-31 EURUSD | ECB 2026-12-17 USDTRY"},
        ProvenanceCase{"a single id", "NBU 2027-01-03 XAUUSD", "NBU 2027-01-03 XAUUSD"},
        ProvenanceCase{"eight-letter name", "ABCDEFGH 2024-02-29 EURUSD",
                       "ABCDEFGH 2024-02-29 EURUSD"},
        ProvenanceCase{"spaces around the value and its groups",
                       "  ECB 2026-12-31 EURUSD ;NBU "
                       "2027-01-03 XAUUSD  ",
                       "ECB 2026-12-31 EURUSD | NBU 2027-01-03 XAUUSD"},
        // Groups that do not parse are left out, the others kept.
        ProvenanceCase{"a broken group beside a good one", "ECB 2026-12-31; NBU 2027-01-03 XAUUSD",
                       "NBU 2027-01-03 XAUUSD"},
        ProvenanceCase{"lower-case name", "ecb 2026-12-31 EURUSD; NBU 2027-01-03 XAUUSD",
                       "NBU 2027-01-03 XAUUSD"},
        ProvenanceCase{"nine-letter name", "ABCDEFGHI 2026-12-31 EURUSD", "none"},
        ProvenanceCase{"name with a digit", "EC1 2026-12-31 EURUSD", "none"},
        ProvenanceCase{"date in another order", "ECB 31-12-2026 EURUSD", "none"},
        ProvenanceCase{"date without dashes", "ECB 20261231 EURUSD", "none"},
        ProvenanceCase{"a day that does not exist", "ECB 2026-02-30 EURUSD", "none"},
        ProvenanceCase{"month 13", "ECB 2026-13-01 EURUSD", "none"},
        ProvenanceCase{"a word other than out-of-date", "ECB 2026-12-31 stale EURUSD", "none"},
        ProvenanceCase{"out-of-date in capitals", "ECB 2026-12-31 OUT-OF-DATE EURUSD", "none"},
        ProvenanceCase{"two spaces between fields", "ECB  2026-12-31 EURUSD", "none"},
        ProvenanceCase{"a field too many", "ECB 2026-12-31 out-of-date EURUSD more", "none"},
        // Ids that do not parse are left out of their group.
        ProvenanceCase{"empty ids between commas", "ECB 2026-12-31 EURUSD,,USDJPY,",
                       "ECB 2026-12-31 EURUSD,USDJPY"},
        ProvenanceCase{"an id with a control character",
                       std::string("ECB 2026-12-31 EURUSD,USD\x01JPY", 29),
                       "ECB 2026-12-31 EURUSD"},
        ProvenanceCase{"an id that is not ASCII", "ECB 2026-12-31 EUR\xC3\xA9USD,GBPUSD",
                       "ECB 2026-12-31 GBPUSD"},
        ProvenanceCase{"only ids that do not parse", "ECB 2026-12-31 ,,", "none"},
        // Junk.
        ProvenanceCase{"empty", "", "none"}, ProvenanceCase{"spaces only", "   ", "none"},
        ProvenanceCase{"Simulated in another case", "Simulated", "none"},
        ProvenanceCase{"simulated beside a group", "simulated; ECB 2026-12-31 EURUSD",
                       "ECB 2026-12-31 EURUSD"},
        ProvenanceCase{"separators only", ";;; ; ;", "none"},
        ProvenanceCase{"HTML", "<html><body>Bad gateway</body></html>", "none"},
        ProvenanceCase{"a NUL inside", std::string("ECB 2026-12-31\0EURUSD", 21), "none"},
        // Far beyond the length bound.
        ProvenanceCase{"a megabyte", std::string(1 << 20, 'A'), "none"}),
    [](const testing::TestParamInfo<ProvenanceCase>& param) {
        std::string name = param.param.name;
        for (char& c : name) {
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        }
        return name;
    });

// A value of exactly `length` bytes: one group of as many ids as fit,
// padded with spaces in front.
std::string ValueOfLength(std::size_t length) {
    std::string value = "ECB 2026-12-31 EURUSD";
    while (value.size() + 7 <= length)
        value += ",USDJPY";
    return std::string(length - value.size(), ' ') + value;
}

TEST(RatesProvenanceBound, ReadsAValueUpToTheBoundAndNothingBeyond) {
    const std::optional<RatesProvenance> atBound =
        ParseRatesProvenance(ValueOfLength(kMaxRatesProvenanceLength));
    ASSERT_TRUE(atBound);
    ASSERT_EQ(atBound->groups.size(), 1U);
    EXPECT_EQ(atBound->groups[0].ids.size(), (kMaxRatesProvenanceLength - 14) / 7);
    EXPECT_FALSE(ParseRatesProvenance(ValueOfLength(kMaxRatesProvenanceLength + 1)));
}

TEST(RatesProvenanceGroupOf, FindsTheFirstGroupThatNamesAnInstrument) {
    const std::optional<RatesProvenance> provenance =
        ParseRatesProvenance("ECB 2026-12-31 EURUSD,USDTRY; NBU 2027-01-03 XAUUSD; ECB 2026-12-17 "
                             "USDTRY");
    ASSERT_TRUE(provenance);
    ASSERT_TRUE(provenance->GroupOf("XAUUSD"));
    EXPECT_EQ(provenance->GroupOf("XAUUSD")->source, "NBU");
    ASSERT_TRUE(provenance->GroupOf("USDTRY"));
    EXPECT_EQ(provenance->GroupOf("USDTRY")->date, "2026-12-31");
    // Whole ids only, case-sensitive, as the lookup matches them.
    EXPECT_FALSE(provenance->GroupOf("EURUS"));
    EXPECT_FALSE(provenance->GroupOf("eurusd"));
    EXPECT_FALSE(provenance->GroupOf("XAGUSD"));
}

} // namespace
} // namespace quotes
