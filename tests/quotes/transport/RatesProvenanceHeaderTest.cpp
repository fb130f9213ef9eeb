// The rates' provenance that a gateway sends beside its SOAP answer, as the
// transport keeps it and the proxy reads it, against a loopback server
// that answers with the head of each case.

#include <cctype>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "BuildSettings.h"
#include "gateway/SoapResponseWriter.h"
#include "quotes/PriceServiceProxy.h"
#include "quotes/RatesProvenance.h"
#include "quotes/ServiceErrors.h"
#include "tests/support/RawHttpServer.h"

namespace {

using quotes::PriceServiceProxy;

constexpr const char* kPath = "/wsMetaInfo/mnPrices.asmx";
// The groups differ in source, date, marker and number of ids, so a field taken from the wrong
// group shows. Only the second is marked out-of-date, which tests that flag both ways.
constexpr const char* kTwoGroups =
    "ECB 2026-12-31 EURUSD,USDJPY; NBU 2027-01-03 out-of-date XAUUSD";

std::string Body() {
    return gateway::SoapResponseWriter(product::kServiceNamespace)
        .GetQuotesResponse({quotes::mnQuote{"EURUSD", 1.25, 1.2503, 0, 0, 0}}, {});
}

// A whole answer whose head carries the given extra lines.
std::string Answer(const std::string& status, const std::string& extraLines,
                   const std::string& body) {
    // extraLines goes in unchanged between two header lines, so each line in it must bring its own
    // "\r\n"; an empty string adds nothing. Content-Length is counted from the body, so a body of
    // another length needs no change here.
    return "HTTP/1.1 " + status + "\r\nContent-Type: text/xml; charset=utf-8\r\n" + extraLines +
           "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" +
           body;
}

struct HeaderCase {
    const char* name;
    std::string extraLines;
    // What the transport keeps; null for nothing.
    const char* kept;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// HeaderCase. Without it a failed case would be printed as raw bytes.
void PrintTo(const HeaderCase& c, std::ostream* os) {
    *os << c.name;
}

class ProvenanceHeader : public testing::TestWithParam<HeaderCase> {};

TEST_P(ProvenanceHeader, IsKeptWithTheAnswerAndNeverFailsTheCall) {
    const HeaderCase& c = GetParam();
    testsupport::RawHttpServer server(Answer("200 OK", c.extraLines, Body()));
    PriceServiceProxy proxy;
    proxy.SetEndpoint(server.url(kPath));
    const quotes::ArrayOfMnQuote quotes = proxy.MnGetQuotes(1);
    ASSERT_EQ(quotes.size(), 1U);
    ASSERT_TRUE(quotes[0]);
    EXPECT_EQ(quotes[0]->MnInstrumentid, "EURUSD");
    // The expected text goes through the real parser, so the checks below are about which text
    // arrives and not about how it is parsed. A null kept must not reach the parser and becomes
    // nullopt directly.
    const std::optional<quotes::RatesProvenance> expected =
        c.kept ? quotes::ParseRatesProvenance(c.kept) : std::nullopt;
    ASSERT_EQ(proxy.lastRatesProvenance().has_value(), expected.has_value());
    if (expected) {
        EXPECT_EQ(proxy.lastRatesProvenance()->simulated, expected->simulated);
        // The sizes are asserted, not just expected, because the loop indexes both lists by the
        // expected count.
        ASSERT_EQ(proxy.lastRatesProvenance()->groups.size(), expected->groups.size());
        for (std::size_t i = 0; i < expected->groups.size(); ++i) {
            EXPECT_EQ(proxy.lastRatesProvenance()->groups[i].source, expected->groups[i].source);
            EXPECT_EQ(proxy.lastRatesProvenance()->groups[i].date, expected->groups[i].date);
            EXPECT_EQ(proxy.lastRatesProvenance()->groups[i].outOfDate,
                      expected->groups[i].outOfDate);
            EXPECT_EQ(proxy.lastRatesProvenance()->groups[i].ids, expected->groups[i].ids);
        }
    }
}

// The 5000 blanks of "too long" stand inside the value, before ",USDJPY", so trimming the ends
// cannot shorten its 5028 characters. In the refused cases the quotes must still arrive: a bad
// header costs the provenance, not the call.
INSTANTIATE_TEST_SUITE_P(
    Heads, ProvenanceHeader,
    testing::Values(
        HeaderCase{"none", "", nullptr},
        HeaderCase{"two groups", std::string("X-Rates-Provenance: ") + kTwoGroups + "\r\n",
                   kTwoGroups},
        HeaderCase{"simulated", "X-Rates-Provenance: simulated\r\n", "simulated"},
        HeaderCase{"name in another case, blanks around the value",
                   "x-rates-PROVENANCE:\t  simulated \t\r\n", "simulated"},
        HeaderCase{"a name that only begins alike", "X-Rates-Provenance-Old: simulated\r\n",
                   nullptr},
        HeaderCase{"a value that does not parse", "X-Rates-Provenance: yesterday, maybe\r\n",
                   nullptr},
        HeaderCase{"too long",
                   "X-Rates-Provenance: ECB 2026-12-31 EURUSD" + std::string(5000, ' ') +
                       ",USDJPY\r\n",
                   nullptr},
        HeaderCase{"far too long",
                   "X-Rates-Provenance: ECB 2026-12-31 " + std::string(64 * 1024, 'A') + "\r\n",
                   nullptr},
        // Which of two would be the answer's is anyone's guess.
        HeaderCase{"twice",
                   "X-Rates-Provenance: simulated\r\nX-Rates-Provenance: ECB 2026-12-31 "
                   "EURUSD\r\n",
                   nullptr}),
    [](const testing::TestParamInfo<HeaderCase>& param) {
        std::string name = param.param.name;
        // GoogleTest takes only letters, digits and underscores in a case name, so "two groups"
        // becomes "two_groups". The results must stay distinct, as duplicate names are refused.
        // The cast keeps negative char values away from isalnum, where they are undefined.
        for (char& c : name) {
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        }
        return name;
    });

// Works on the transport directly, since it keeps the text unparsed and a run of the letter A is
// no provenance to parse. One letter more gives nothing at all rather than a shortened value, and
// the second check also shows that the first answer's text is gone.
TEST(ProvenanceHeaderBound, TheTransportKeepsAValueAtTheBoundAndDropsOneBeyond) {
    const std::string atBound(quotes::kMaxRatesProvenanceLength, 'A');
    testsupport::RawHttpServer server(
        {Answer("200 OK", "X-Rates-Provenance: " + atBound + "\r\n", Body()),
         Answer("200 OK", "X-Rates-Provenance: " + atBound + "A\r\n", Body())});
    quotes::HttpTransport transport;
    transport.SetEndpoint(server.url(kPath));
    transport.Execute("<x/>", "action");
    EXPECT_EQ(transport.lastRatesProvenance(), atBound);
    transport.Execute("<x/>", "action");
    EXPECT_EQ(transport.lastRatesProvenance(), std::nullopt);
}

// Each answer says its own: nothing of an earlier one stays.
TEST(ProvenanceHeaderSequence, GoesWithItsOwnAnswer) {
    // The answers stand in the order of the three calls: with provenance, without it, and a fault
    // that does carry the header.
    testsupport::RawHttpServer server(
        {Answer("200 OK", std::string("X-Rates-Provenance: ") + kTwoGroups + "\r\n", Body()),
         Answer("200 OK", "", Body()),
         Answer("500 Internal Server Error", "X-Rates-Provenance: simulated\r\n",
                gateway::SoapResponseWriter(product::kServiceNamespace)
                    .Fault("Server", "No reference rates are available yet"))});
    PriceServiceProxy proxy;
    proxy.SetEndpoint(server.url(kPath));
    proxy.MnGetQuotes(1);
    ASSERT_TRUE(proxy.lastRatesProvenance());
    EXPECT_EQ(proxy.lastRatesProvenance()->groups.size(), 2U);
    proxy.MnGetQuotes(1);
    EXPECT_FALSE(proxy.lastRatesProvenance());
    // A fault brings no quotes, and so no provenance of any.
    EXPECT_THROW(proxy.MnGetQuotes(1), quotes::SoapFault);
    // The second call had already left no value, so this check is about the fault's own
    // "simulated" line, which must not get through.
    EXPECT_FALSE(proxy.lastRatesProvenance());
}

// The head of the answer after an interim 100 Continue is the one that counts.
TEST(ProvenanceHeaderSequence, IsTheFinalResponsesNotAnInterimOnes) {
    // One text with two heads: the interim one ends at its empty line and has no body, and the
    // final one follows at once. Their values differ, so the check below tells which head was
    // used.
    testsupport::RawHttpServer server(
        "HTTP/1.1 100 Continue\r\nX-Rates-Provenance: simulated\r\n\r\n" +
        Answer("200 OK", std::string("X-Rates-Provenance: ") + kTwoGroups + "\r\n", Body()));
    quotes::HttpTransport transport;
    transport.SetEndpoint(server.url(kPath));
    transport.Execute("<x/>", "action");
    EXPECT_EQ(transport.lastRatesProvenance(), kTwoGroups);
}

} // namespace
