// The decoder's bounds on answers built to exhaust it: peak heap at most 8
// times the answer's size (plus a fixed allowance for the parser's tables),
// an outcome that is a result or a ServiceError, and answer text in an error
// cut to 64 KiB and "...". Times are the benchmark's business
// (bench/decode_benchmark prints them and the peaks per byte).

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "quotes/ServiceErrors.h"
#include "quotes/SoapResponse.h"
#include "tests/support/HostileAnswers.h"
#include "tests/support/PeakMemory.h"

namespace quotes {
namespace {

constexpr std::size_t kAnswerBytes = 1024 * 1024;
constexpr std::size_t kBytesPerByte = 8;
constexpr std::size_t kAllowance = 256 * 1024;
// The cut answer text, its mark and the wording around it.
constexpr std::size_t kLongestMessage = 64 * 1024 + 3 + 64;

struct Outcome {
    std::size_t slots = 0;
    std::size_t filled = 0;
    std::string error;
    // Of the error's message and, for a fault, its code, actor and detail.
    std::size_t longestText = 0;
};

Outcome Decode(const std::string& body, std::size_t& peak) {
    Outcome outcome;
    test::PeakMemory::Start();
    try {
        const ArrayOfMnQuote slots = DecodeMnGetQuotesResponse(body, '.');
        outcome.slots = slots.size();
        for (const QuoteSlot& slot : slots) {
            outcome.filled += slot != nullptr ? 1 : 0;
        }
    } catch (const SoapFault& fault) {
        outcome.error = fault.what();
        outcome.longestText = std::max({outcome.error.size(), fault.faultCode().size(),
                                        fault.faultActor().size(), fault.detail().size()});
    } catch (const ServiceError& error) {
        outcome.error = error.what();
        outcome.longestText = outcome.error.size();
    }
    peak = test::PeakMemory::Stop();
    return outcome;
}

struct HostileCase {
    const char* label;
    // The answer's own name among HostileAnswers: rows are found by it,
    // not by position, so that a new answer cannot shift them.
    std::string_view name;
    // How the failure's text starts; empty: the answer decodes.
    std::string error;
};

void PrintTo(const HostileCase& c, std::ostream* os) {
    *os << c.label;
}

class HostileAnswerTest : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileAnswerTest, StaysWithinEightTimesItsSize) {
    const std::vector<test::HostileAnswer> answers = test::HostileAnswers(kAnswerBytes);
    const auto found = std::ranges::find_if(
        answers, [](const test::HostileAnswer& a) { return a.name == GetParam().name; });
    ASSERT_NE(found, answers.end()) << "no hostile answer named " << GetParam().name;
    const test::HostileAnswer& answer = *found;
    ASSERT_EQ(answer.body.size(), kAnswerBytes + 1);
    std::size_t peak = 0;
    const Outcome outcome = Decode(answer.body, peak);
    EXPECT_EQ(outcome.error.substr(0, GetParam().error.size()), GetParam().error);
    EXPECT_EQ(outcome.error.empty(), GetParam().error.empty());
    EXPECT_LE(peak, answer.body.size() * kBytesPerByte + kAllowance)
        << static_cast<double>(peak) / static_cast<double>(answer.body.size())
        << " bytes per byte of " << answer.body.size();
    EXPECT_LE(outcome.longestText, kLongestMessage);
    std::printf("%s: peak %.2f bytes per byte\n", GetParam().label,
                static_cast<double>(peak) / static_cast<double>(answer.body.size()));
}

INSTANTIATE_TEST_SUITE_P(
    Answers, HostileAnswerTest,
    ::testing::Values(
        HostileCase{"ManyAttributes", "many attributes on one element",
                    "The document needs more memory than its size allows"},
        HostileCase{"ManyDistinctNames", "many distinct names",
                    "The document uses more than 4096 distinct names"},
        HostileCase{"DeepNesting", "deep nesting",
                    "Elements nested deeper than 256 levels are not accepted"},
        HostileCase{"ReferencesToOneLongText", "references to one long text",
                    "Instrument ids exceed the size of the answer"},
        HostileCase{"ReferencesToOneLongNumber", "references to one long number", "'10000"},
        HostileCase{"OneLongText", "one long text", ""},
        HostileCase{"ManyEmptyItems", "many empty items", ""},
        HostileCase{"ManyTinyRecords", "many tiny records",
                    "The answer holds more records than its size allows"},
        HostileCase{"ManyElementsBetweenTexts", "many elements between texts",
                    "The document needs more memory than its size allows"},
        HostileCase{"ManyCommentsAndTexts", "many comments and texts", ""},
        HostileCase{"OneLetterItems", "one-letter items",
                    "The answer holds more items than its size allows"},
        HostileCase{"OneLetterElementsInTheBody", "one-letter elements in the body",
                    "SOAP Response Packet: result element"},
        HostileCase{"PriceHoldingAQuotedAttribute", "price holding a quoted attribute",
                    "'<x a=\"&quot;&quot;"},
        HostileCase{"InstrumentIdByReferenceToAQuotedAttribute", "instrument id by href to quotes",
                    "Instrument ids exceed the size of the answer"},
        HostileCase{"FaultWithALargeDetail", "fault with a large detail", "x"},
        HostileCase{"FaultWithALongFaultString", "fault with a long fault string", "ffff"},
        HostileCase{"ResponseElementEchoedWithAQuotedAttribute", "echoed element with quotes",
                    "SOAP Response Packet: result element expected, received "
                    "\"<m:MnGetQuotesResponse"},
        HostileCase{"OneLongPriceText", "one long price text", "'pppp"},
        HostileCase{"ManyDistinctNamespaces", "many distinct namespaces",
                    "The document uses more than 4096 distinct namespaces"}),
    [](const auto& instance) { return std::string(instance.param.label); });

TEST(HostileAnswerTest, OrdinaryAnswerStaysWithinTheBoundToo) {
    const std::string body = test::QuoteAnswer(10000);
    std::size_t peak = 0;
    const Outcome outcome = Decode(body, peak);
    EXPECT_EQ(outcome.error, "");
    EXPECT_EQ(outcome.slots, 10000U);
    EXPECT_EQ(outcome.filled, 10000U);
    EXPECT_LE(peak, body.size() * kBytesPerByte);
}

} // namespace
} // namespace quotes
