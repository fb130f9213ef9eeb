// The command-line companion run as a real program against the local quote
// server on loopback.

#include <sstream>

#include <gtest/gtest.h>

#include "BuildSettings.h"
#include "rates/NumberText.h"
#include "rates/QuoteBook.h"
#include "tests/cli/ChildProcess.h"
#include "tests/support/ClosedPort.h"
#include "tests/support/LoopbackQuoteServer.h"
#include "tools/quote-server/QuoteFeed.h"

namespace {

using testsupport::LoopbackQuoteServer;
using testsupport::ProcessResult;

constexpr int kExitUsage = 1;
constexpr int kExitNumber = 2;
constexpr int kExitService = 3;

// An answer with fixed bids, so that rates can be checked by hand.
std::string CannedAnswer(const std::vector<std::pair<std::string, std::string>>& bids) {
    std::ostringstream body;
    body << R"(<?xml version="1.0" encoding="utf-8"?>)"
         << R"(<soap:Envelope xmlns:soap="http://schemas.xmlsoap.org/soap/envelope/">)"
         << "<soap:Body><MnGetQuotesResponse xmlns=\"" << settings::kServiceNamespace
         << "\"><MnGetQuotesResult>";
    for (const auto& [id, bid] : bids) {
        body << "<mnQuote><MnInstrumentid>" << id << "</MnInstrumentid><MnBid>" << bid
             << "</MnBid><MnAsk>" << bid << "</MnAsk></mnQuote>";
    }
    body << "</MnGetQuotesResult></MnGetQuotesResponse></soap:Body></soap:Envelope>";
    return body.str();
}

const std::vector<std::pair<std::string, std::string>> kWorkedExample = {
    {"EURUSD", "1.2"}, {"USDJPY", "110.5"}, {"XAUUSD", "650"}, {"EURGBP", "0.7"}};

ProcessResult RunCli(const std::string& endpoint, const std::vector<std::string>& arguments) {
    std::vector<std::string> argv{CLI_PATH};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    // A fixed locale keeps the default separator the same on every machine.
    return testsupport::RunProcess(argv,
                                   {{"CURRENCY_CONVERTER_ENDPOINT", endpoint}, {"LC_ALL", "C"}});
}

std::vector<std::vector<std::string>> Rows(const std::string& out) {
    std::vector<std::vector<std::string>> rows;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string> fields;
        std::size_t start = 0;
        for (std::size_t tab; (tab = line.find('\t', start)) != std::string::npos;
             start = tab + 1) {
            fields.push_back(line.substr(start, tab - start));
        }
        fields.push_back(line.substr(start));
        rows.push_back(fields);
    }
    return rows;
}

TEST(CliBoard, PrintsEveryRowOfTheSecondAnswerWithChangesAgainstTheFirst) {
    constexpr std::uint64_t kSeed = 7;
    LoopbackQuoteServer server({}, kSeed);
    const ProcessResult result = RunCli(server.url(), {"board"});
    ASSERT_EQ(result.exitCode, 0) << result.err;

    // The server's feed is deterministic for a seed: replay its two answers.
    quoteserver::QuoteFeed feed(kSeed);
    const auto first = feed.NextSnapshot(rates::QuoteBook::kQuoteClass);
    const auto second = feed.NextSnapshot(rates::QuoteBook::kQuoteClass);
    const auto rows = Rows(result.out);
    ASSERT_EQ(rows.size(), second.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(second[i].MnInstrumentid);
        ASSERT_EQ(rows[i].size(), 4U);
        EXPECT_EQ(rows[i][0], second[i].MnInstrumentid);
        EXPECT_EQ(rows[i][1], rates::NumberToText(second[i].MnBid, '.'));
        EXPECT_EQ(rows[i][2], rates::NumberToText(second[i].MnAsk, '.'));
        EXPECT_EQ(
            rows[i][3],
            rates::NumberToText(rates::RoundToFourDecimals(first[i].MnBid - second[i].MnBid), '.'));
    }
    EXPECT_EQ(server.requests().size(), 2U);
}

TEST(CliBoard, PrintsAnEmptySlotAsEmptyFields) {
    quoteserver::ServerFaults faults;
    faults.encoding.nilItems = true;
    LoopbackQuoteServer server(faults);
    const ProcessResult result = RunCli(server.url(), {"board"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const auto rows = Rows(result.out);
    ASSERT_GT(rows.size(), 3U);
    EXPECT_EQ(rows[2], (std::vector<std::string>{"", "", "", ""}));
    EXPECT_FALSE(rows[0][0].empty());
}

struct OutputCase {
    std::vector<std::string> arguments;
    std::string expected;
};

void PrintTo(const OutputCase& c, std::ostream* os) {
    for (const std::string& argument : c.arguments) {
        *os << '[' << argument << "] ";
    }
}

class CliOutput : public testing::TestWithParam<OutputCase> {};

TEST_P(CliOutput, MatchesTheWindowsTextsWithOneRequest) {
    quoteserver::ServerFaults faults;
    faults.bodyOverride = CannedAnswer(kWorkedExample);
    LoopbackQuoteServer server(faults);
    const ProcessResult result = RunCli(server.url(), GetParam().arguments);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, GetParam().expected + "\n");
    EXPECT_EQ(server.requests().size(), 1U);
}

INSTANTIATE_TEST_SUITE_P(
    RateAndConvert, CliOutput,
    testing::Values(
        OutputCase{{"rate", "EUR", "USD"}, "1 EUR = 1.2 USD"},
        OutputCase{{"rate", "usd", "eur"}, "1 USD = 0.8333 EUR"},
        OutputCase{{"rate", "GBP", "EUR"}, "1 GBP = 1.4286 EUR"},
        OutputCase{{"rate", "JPY", "EUR"}, "1 JPY = 0.0075 EUR"},
        OutputCase{{"rate", "XAU", "JPY"}, "1 XAU = 71825 JPY"},
        OutputCase{{"rate", "EUR", "EUR"}, "1 EUR = 1 EUR"},
        OutputCase{{"rate", "ZAR", "EUR"}, "1 ZAR = 0 EUR"},
        OutputCase{{"--decimal-separator", ",", "rate", "USD", "EUR"}, "1 USD = 0,8333 EUR"},
        OutputCase{{"convert", "100", "EUR", "USD"}, "120"},
        OutputCase{{"convert", "250", "USD", "EUR"}, "208.325"},
        OutputCase{{"convert", ".", "USD", "EUR"}, "0"},
        OutputCase{{"--decimal-separator", ",", "convert", "12,5", "EUR", "USD"}, "15"}));

struct ErrorCase {
    std::vector<std::pair<std::string, std::string>> bids;
    std::vector<std::string> arguments;
    int exitCode;
    std::string message;
};

void PrintTo(const ErrorCase& c, std::ostream* os) {
    for (const std::string& argument : c.arguments) {
        *os << '[' << argument << "] ";
    }
}

class CliNumberErrors : public testing::TestWithParam<ErrorCase> {};

TEST_P(CliNumberErrors, PrintTheSystemsTextAndExitTwo) {
    quoteserver::ServerFaults faults;
    faults.bodyOverride = CannedAnswer(GetParam().bids);
    LoopbackQuoteServer server(faults);
    const ProcessResult result = RunCli(server.url(), GetParam().arguments);
    EXPECT_EQ(result.exitCode, GetParam().exitCode);
    EXPECT_EQ(result.err, GetParam().message + "\n");
    EXPECT_TRUE(result.out.empty());
}

INSTANTIATE_TEST_SUITE_P(Errors, CliNumberErrors,
                         testing::Values(ErrorCase{kWorkedExample,
                                                   {"convert", "1,5", "EUR", "USD"},
                                                   kExitNumber,
                                                   "'1,5' is not a valid floating point value"},
                                         ErrorCase{kWorkedExample,
                                                   {"convert", "", "EUR", "USD"},
                                                   kExitNumber,
                                                   "'' is not a valid floating point value"},
                                         ErrorCase{kWorkedExample,
                                                   {"convert", "99999999999999", "EUR", "JPY"},
                                                   kExitNumber,
                                                   "Invalid floating point operation"},
                                         ErrorCase{{{"USDEUR", "0"}},
                                                   {"rate", "EUR", "USD"},
                                                   kExitNumber,
                                                   "Floating point division by zero"},
                                         ErrorCase{{{"EURUSD", "NaN"}},
                                                   {"convert", "1", "EUR", "USD"},
                                                   kExitNumber,
                                                   "Invalid floating point operation"}));

TEST(CliServiceErrors, PrintTheConnectionMessageAndTheCauseAndExitThree) {
    LoopbackQuoteServer server;
    const std::string connectionMessage = rates::ConnectionMessage() + "\n";

    quoteserver::ServerFaults fault;
    fault.soapFault = "Quotes are closed";
    server.SetFaults(fault);
    ProcessResult result = RunCli(server.url(), {"rate", "EUR", "USD"});
    EXPECT_EQ(result.exitCode, kExitService);
    EXPECT_EQ(result.err, connectionMessage + "Quotes are closed\n");

    quoteserver::ServerFaults notFound;
    notFound.statusCode = 404;
    server.SetFaults(notFound);
    result = RunCli(server.url(), {"board"});
    EXPECT_EQ(result.exitCode, kExitService);
    EXPECT_EQ(result.err, connectionMessage + "Not Found (404) - '" + server.url() + "'\n");

    const testsupport::ClosedPort closed;
    const std::string refusing =
        "http://127.0.0.1:" + std::to_string(closed.port()) + settings::kEndpointPath;
    result = RunCli(refusing, {"convert", "1", "EUR", "USD"});
    EXPECT_EQ(result.exitCode, kExitService);
    EXPECT_TRUE(result.err.starts_with(connectionMessage)) << result.err;
    EXPECT_NE(result.err.find(" - URL:" + refusing + " - SOAPAction:"), std::string::npos)
        << result.err;

    result = RunCli("ftp://127.0.0.1/quotes", {"rate", "EUR", "USD"});
    EXPECT_EQ(result.exitCode, kExitService);
    EXPECT_EQ(result.err, connectionMessage +
                              "Invalid url 'ftp://127.0.0.1/quotes' - only supports 'http' "
                              "and 'https' schemes\n");
}

TEST(CliUsage, ExitsOneWithTheUsageTextAndSendsNothing) {
    LoopbackQuoteServer server;
    const ProcessResult result = RunCli(server.url(), {"rate", "EUR", "BTC"});
    EXPECT_EQ(result.exitCode, kExitUsage);
    EXPECT_NE(result.err.find("unknown currency 'BTC'"), std::string::npos);
    EXPECT_NE(result.err.find("Usage: currency-converter-cli"), std::string::npos);
    EXPECT_TRUE(server.requests().empty());
}

} // namespace
