// The reader of the National Bank of Ukraine's JSON answers, on bytes.

#include "gateway/NbuRatesFile.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/gateway/StandInPublisher.h"

namespace {

using gateway::NbuRate;
using gateway::ParseNbuRates;
using gateway::RatesFileError;

// Only the braces are added: the members go in unescaped and unchecked, so a case can pass a
// missing, doubled or broken member straight through to the parser.
std::string Entry(const std::string& members) {
    return "{" + members + "}";
}

// Kept without its braces so that a case can append a member after a comma, or wrap it in
// something other than a list.
const std::string kGold = R"("r030":959,"txt":"Gold","rate":107370.29,"cc":"XAU",)"
                          R"("exchangedate":"15.12.2026")";

TEST(NbuRatesFile, ReadsEveryEntryOfTheDailyFile) {
    const std::vector<NbuRate> rates = ParseNbuRates(testsupport::NbuDailyFile());
    // Fatal on a mismatch, so the lookups by position below run only on a list of the expected
    // length.
    ASSERT_EQ(rates.size(), 7U);
    const NbuRate& gold = rates.at(3);
    EXPECT_EQ(gold.code, "XAU");
    // Compared exactly, not within a tolerance: the parsed number must be the same double the
    // compiler makes of this literal.
    EXPECT_EQ(gold.rate, 107370.29);
    EXPECT_EQ(gold.units, 1);
    EXPECT_EQ(gold.date, "2026-12-15");
    EXPECT_EQ(rates.at(2).code, "USD");
    EXPECT_EQ(rates.at(2).rate, 41.2345);
}

// The history answer gives the units each rate is for, and other members
// beside them, nested ones too, which are passed over.
TEST(NbuRatesFile, ReadsTheUnitsOfAHistoryAnswer) {
    // The two entries differ in member order and in which extra members they carry, so the reader
    // cannot lean on position. The second one also has a null among the members to pass over.
    const std::string answer =
        "[" +
        Entry(R"("exchangedate":"01.12.2026","r030":392,"cc":"JPY","txt":"Yen","enname":"Yen",)"
              R"("rate":27.3106,"units":100,"rate_per_unit":0.273106,"group":{"id":[1,2]})") +
        "," +
        Entry(R"("exchangedate":"02.12.2026","cc":"JPY","rate":27.4,"units":100,"calcdate":null)") +
        "]";
    const std::vector<NbuRate> rates = ParseNbuRates(answer);
    ASSERT_EQ(rates.size(), 2U);
    // The rate stays as quoted for all 100 units: 27.3106 is expected, not the 0.273106 that
    // rate_per_unit gives.
    EXPECT_EQ(rates[0].units, 100);
    EXPECT_EQ(rates[0].rate, 27.3106);
    EXPECT_EQ(rates[0].date, "2026-12-01");
    // Both entries are for JPY and both are kept, in the order of the answer; a repeated code does
    // not replace the earlier entry. Each date is turned from day.month.year, 02.12.2026, into
    // 2026-12-02.
    EXPECT_EQ(rates[1].date, "2026-12-02");
}

struct RefusedFile {
    const char* name;
    // Owns its text, since many cases are put together at run time and some run to about a
    // megabyte.
    std::string json;
    // A part of the expected message, not the whole of it.
    const char* reason;
};

// GoogleTest finds this by argument type and prints the name for a failing case, instead of the
// raw bytes of the struct.
void PrintTo(const RefusedFile& refused, std::ostream* out) {
    *out << refused.name;
}

class RefusedNbuFile : public testing::TestWithParam<RefusedFile> {};

TEST_P(RefusedNbuFile, IsAnErrorWithAShortReason) {
    try {
        ParseNbuRates(GetParam().json);
        // Reached only when nothing was thrown. An exception of another type is not caught below,
        // and GoogleTest reports it as a failure too.
        ADD_FAILURE() << "the file was read";
    } catch (const RatesFileError& error) {
        const std::string what = error.what();
        EXPECT_NE(what.find(GetParam().reason), std::string::npos) << what;
        // Holds for the huge inputs as well, so a message cannot quote the file back at length.
        EXPECT_LT(what.size(), 120U) << what;
    }
}

// The list and the entry are two levels themselves, so a depth of 6 reaches level 8 and a depth of
// 7 reaches level 9.
std::string Nested(std::size_t depth) {
    return "[" + Entry(kGold + R"(,"extra":)" + std::string(depth, '[') + std::string(depth, ']')) +
           "]";
}

// The deepest file still accepted; NestedTooDeep below is the same file with one more level.
TEST(NbuRatesFile, ReadsMembersNestedUpToTheBound) {
    EXPECT_EQ(ParseNbuRates(Nested(6)).size(), 1U);
}

// Several cases also pin which check answers first. The two very deep files stay under 1048576
// bytes, so size is not what refuses them: 400000 brackets each way make some 800000 bytes. The
// million open brackets are refused at the second one, as an entry that is no object, before depth
// or the missing end matters. 1e999 does not fit a double and counts as invalid JSON, not as a bad
// rate.
INSTANTIATE_TEST_SUITE_P(
    Files, RefusedNbuFile,
    testing::Values(
        RefusedFile{"Empty", "", "empty"}, RefusedFile{"Blank", " \r\n\t", "empty"},
        RefusedFile{"HtmlPage", "<!DOCTYPE html><html><body>Maintenance</body></html>",
                    "HTML page"},
        RefusedFile{"Garbage", "\x01\x02garbage", "not valid JSON"},
        RefusedFile{"Truncated", testsupport::NbuDailyFile().substr(0, 200), "not valid JSON"},
        RefusedFile{"TrailingGarbage", "[" + Entry(kGold) + "] x", "not valid JSON"},
        RefusedFile{"InvalidUtf8", "[" + Entry(kGold + ",\"txt\":\"\xff\xfe\"") + "]",
                    "not valid JSON"},
        RefusedFile{"Object", "{" + kGold + "}", "not a list of rates"},
        RefusedFile{"Number", "42", "not a list of rates"},
        RefusedFile{"NoEntries", "[]", "holds no rates"},
        RefusedFile{"EntryNotAnObject", "[1]", "not an object"},
        RefusedFile{"EntryAnArray", "[[" + Entry(kGold) + "]]", "not an object"},
        RefusedFile{"NestedTooDeep", Nested(7), "nested deeper than 8 levels"},
        RefusedFile{"NestedFarTooDeep", Nested(400000), "nested deeper than 8 levels"},
        RefusedFile{"ArraysAMillionDeep", std::string(1000000, '['), "not an object"},
        RefusedFile{"Huge",
                    "[" + Entry(kGold + R"(,"txt":")" + std::string(1 << 20, 'x') + "\"") + "]",
                    "larger than 1048576 bytes"},
        RefusedFile{"NoCode", "[" + Entry(R"("rate":1.5,"exchangedate":"15.12.2026")") + "]",
                    "names no valid currency"},
        RefusedFile{"LowerCaseCode",
                    "[" + Entry(R"("cc":"xau","rate":1.5,"exchangedate":"15.12.2026")") + "]",
                    "names no valid currency"},
        RefusedFile{"NoRate", "[" + Entry(R"("cc":"XAU","exchangedate":"15.12.2026")") + "]",
                    "rate of XAU is not a positive number"},
        RefusedFile{"RateAsText",
                    "[" + Entry(R"("cc":"XAU","rate":"1.5","exchangedate":"15.12.2026")") + "]",
                    "rate of XAU is not a positive number"},
        RefusedFile{"ZeroRate",
                    "[" + Entry(R"("cc":"XAU","rate":0,"exchangedate":"15.12.2026")") + "]",
                    "rate of XAU is not a positive number"},
        RefusedFile{"NegativeRate",
                    "[" + Entry(R"("cc":"XAU","rate":-3.5,"exchangedate":"15.12.2026")") + "]",
                    "rate of XAU is not a positive number"},
        RefusedFile{"OverflowingRate",
                    "[" + Entry(R"("cc":"XAU","rate":1e999,"exchangedate":"15.12.2026")") + "]",
                    "not valid JSON"},
        RefusedFile{"NoDate", "[" + Entry(R"("cc":"XAU","rate":1.5)") + "]",
                    "rate of XAU carries no valid date"},
        RefusedFile{"IsoDate",
                    "[" + Entry(R"("cc":"XAU","rate":1.5,"exchangedate":"2026-12-15")") + "]",
                    "rate of XAU carries no valid date"},
        RefusedFile{"NoSuchDay",
                    "[" + Entry(R"("cc":"XAU","rate":1.5,"exchangedate":"30.02.2026")") + "]",
                    "rate of XAU carries no valid date"},
        RefusedFile{
            "FractionalUnits",
            "[" + Entry(R"("cc":"XAU","rate":1.5,"units":0.5,"exchangedate":"15.12.2026")") + "]",
            "units of XAU are not a whole number"}),
    [](const testing::TestParamInfo<RefusedFile>& caseInfo) {
        // Becomes the end of the test's name, so each case name must be unique and hold only
        // letters, digits and underscores.
        return std::string(caseInfo.param.name);
    });

} // namespace
