// Interoperability with SOAP::Lite, a SOAP toolkit we did not write: our
// client decodes what a SOAP::Lite service sends, and a SOAP::Lite client
// reads what our local quote server sends.

#include <sstream>

#include <gtest/gtest.h>

#include "BuildSettings.h"
#include "gateway/QuoteFeed.h"
#include "numbers/NumberText.h"
#include "quotes/CreatePriceService.h"
#include "rates/QuoteBook.h"
#include "tests/cli/ChildProcess.h"
#include "tests/support/LoopbackQuoteServer.h"

namespace {

// This is a std::string rather than a bare literal so that the script names can be appended with
// +.
const std::string kScripts = INTEROP_SCRIPTS_DIR;

// The SOAP::Lite quote service, on a port of its choosing.
class SoapLiteServer {
public:
    SoapLiteServer()
        : m_process({"perl", kScripts + "/soaplite-server.pl", product::kServiceNamespace}) {
        const std::string line = m_process.ReadLine();
        m_url = "http://127.0.0.1:" + line.substr(line.find(' ') + 1) + product::kEndpointPath;
    }
    const std::string& url() const { return m_url; }

private:
    // Initialised before the constructor body reads from it, and kept as a member so that the
    // process handle lasts as long as the URL is in use.
    testsupport::BackgroundProcess m_process;
    std::string m_url;
};

// The prices are held as text because they are compared after formatting, and the board test
// pastes them straight into its expected output. They must be spelled as Text() writes them, so
// 2318 has no trailing zeros.
struct ExpectedQuote {
    std::string id;
    std::string bid;
    std::string ask;
    std::string high;
    std::string low;
    std::string close;
};

// What soaplite-server.pl serves.
const std::vector<ExpectedQuote> kServed = {
    {"EURUSD", "1.0842", "1.0844", "1.0871", "1.0815", "1.0833"},
    {"USDJPY", "151.37", "151.39", "151.9", "150.88", "151.02"},
    {"GBPUSD", "1.2671", "1.2674", "1.2702", "1.2644", "1.2659"},
    {"XAUUSD", "2331.5", "2332.1", "2340.25", "2318", "2325.75"},
    {"EURGBP", "0.8557", "0.8559", "0.857", "0.8541", "0.8552"},
};

std::string Text(double value) {
    return numbers::NumberToText(value, '.');
}

TEST(SoapLiteService, DecodesEveryFieldOfItsEncodedArray) {
    SoapLiteServer server;
    const auto service = quotes::CreatePriceService(false, server.url());
    const quotes::ArrayOfMnQuote quotes = service->MnGetQuotes(rates::QuoteBook::kQuoteClass);
    // The loop indexes kServed with the positions of the answer, so the sizes must agree before it
    // runs.
    ASSERT_EQ(quotes.size(), kServed.size());
    for (std::size_t i = 0; i < quotes.size(); ++i) {
        ASSERT_NE(quotes[i], nullptr);
        const quotes::mnQuote& q = *quotes[i];
        EXPECT_EQ(q.MnInstrumentid, kServed[i].id);
        EXPECT_EQ(Text(q.MnBid), kServed[i].bid);
        EXPECT_EQ(Text(q.MnAsk), kServed[i].ask);
        EXPECT_EQ(Text(q.MnHigh), kServed[i].high);
        EXPECT_EQ(Text(q.MnLow), kServed[i].low);
        EXPECT_EQ(Text(q.MnClose), kServed[i].close);
    }
    // Another class holds nothing: an empty array, not an error.
    EXPECT_TRUE(service->MnGetQuotes(2).empty());
}

TEST(SoapLiteService, ServesTheCommandLineCompanion) {
    SoapLiteServer server;
    // The endpoint variable points the command at this test's own server. LC_ALL is fixed because
    // the output is compared byte for byte.
    const std::map<std::string, std::string> environment{
        {"CURRENCY_CONVERTER_ENDPOINT", server.url()}, {"LC_ALL", "C"}};

    const auto rate = testsupport::RunProcess({CLI_PATH, "rate", "EUR", "JPY"}, environment);
    ASSERT_EQ(rate.exitCode, 0) << rate.err;
    // 1.0842 x 151.37 = 164.115354, rounded to four decimals.
    EXPECT_EQ(rate.out, "1 EUR = 164.1154 JPY\n");

    const auto board = testsupport::RunProcess({CLI_PATH, "board"}, environment);
    ASSERT_EQ(board.exitCode, 0) << board.err;
    std::ostringstream expected;
    for (const ExpectedQuote& q : kServed) {
        // The fourth column is the same for every row, so the first line reads EURUSD, 1.0842,
        // 1.0844 and 0, separated by tabs.
        expected << q.id << '\t' << q.bid << '\t' << q.ask << "\t0\n";
    }
    EXPECT_EQ(board.out, expected.str());
}

// The parameter becomes the server's multiReference setting.
class SoapLiteClient : public testing::TestWithParam<bool> {};

TEST_P(SoapLiteClient, ReadsTheLocalQuoteServer) {
    constexpr std::uint64_t kSeed = 3;
    gateway::ServerFaults faults;
    faults.encoding.multiReference = GetParam();
    testsupport::LoopbackQuoteServer server(faults, kSeed);

    const auto result = testsupport::RunProcess(
        {"perl", kScripts + "/soaplite-client.pl", server.url(), product::kServiceNamespace});
    ASSERT_EQ(result.exitCode, 0) << result.err;

    // A second feed with the server's seed stands for the server's own. The first snapshots are
    // compared, so the script must be the first to ask the server for quotes.
    gateway::QuoteFeed feed(kSeed);
    std::ostringstream expected;
    for (const quotes::mnQuote& q : feed.NextSnapshot(rates::QuoteBook::kQuoteClass)) {
        // Perl writes numbers with 15 significant digits, as we do.
        expected << q.MnInstrumentid << '\t' << Text(q.MnBid) << '\t' << Text(q.MnAsk) << '\n';
    }
    EXPECT_EQ(result.out, expected.str());
}

INSTANTIATE_TEST_SUITE_P(PlainAndMultiReference, SoapLiteClient, testing::Bool());

} // namespace
