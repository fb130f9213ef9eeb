// The command-line companion run as a real program against the local quote
// server on loopback.

#include <array>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>
#include <stdexcept>

#include <gtest/gtest.h>

#include "BuildSettings.h"
#include "rates/QuoteBook.h"
#include "tests/cli/ChildProcess.h"
#include "tests/support/ClosedPort.h"
#include "tests/support/LoopbackQuoteServer.h"
#include "tests/support/RawHttpServer.h"

namespace {

using testsupport::LoopbackQuoteServer;
using testsupport::ProcessResult;

// The statuses are written here as plain numbers, so a change in what the program returns makes
// these tests fail instead of passing unseen. Zero stands for success. A service that answers with
// prices no rate can be made from counts as kExitService, just like one that cannot be reached;
// kExitFailure is for output that could not be written.
constexpr int kExitUsage = 1;
constexpr int kExitNumber = 2;
constexpr int kExitService = 3;
constexpr int kExitFailure = 4;
// Stands before the system's text when the prices are at fault. An amount at fault gets the bare
// text, so the message tells the two apart as well as the status: "Invalid floating point
// operation" alone goes with exit 2, and behind this prefix with exit 3.
const std::string kUnpriced =
    "currency-converter-cli: the quote service's answer cannot be priced: ";

// An answer with fixed bids, so that rates can be checked by hand.
std::string CannedAnswer(const std::vector<std::pair<std::string, std::string>>& bids) {
    // Returns the SOAP body alone, as ServerFaults::bodyOverride takes it, while QuotesAnswer adds
    // the HTTP response around it. Bid and ask get the same text, so cases built on this do not
    // show which of the two a rate is taken from. The texts go in unescaped: an id with & or <
    // would have to be XML already.
    std::ostringstream body;
    body << R"(<?xml version="1.0" encoding="utf-8"?>)"
         << R"(<soap:Envelope xmlns:soap="http://schemas.xmlsoap.org/soap/envelope/">)"
         << "<soap:Body><MnGetQuotesResponse xmlns=\"" << product::kServiceNamespace
         << "\"><MnGetQuotesResult>";
    for (const auto& [id, bid] : bids) {
        body << "<mnQuote><MnInstrumentid>" << id << "</MnInstrumentid><MnBid>" << bid
             << "</MnBid><MnAsk>" << bid << "</MnAsk></mnQuote>";
    }
    body << "</MnGetQuotesResult></MnGetQuotesResponse></soap:Body></soap:Envelope>";
    return body.str();
}

// These pairs reach the different ways to a rate. EUR to USD is quoted directly, and USD to EUR is
// its inverse. EUR and JPY share no quote, so their rate goes through USD: 1.2 * 110.5 = 132.6 yen
// to the euro. No pair names ZAR, which gives the case of a currency without a price.
const std::vector<std::pair<std::string, std::string>> kWorkedExample = {
    {"EURUSD", "1.2"}, {"USDJPY", "110.5"}, {"XAUUSD", "650"}, {"EURGBP", "0.7"}};

ProcessResult RunCli(const std::string& endpoint, const std::vector<std::string>& arguments,
                     const std::map<std::string, std::string>& environment = {},
                     testsupport::Output output = testsupport::Output::Captured) {
    // The endpoint travels in the environment and not in argv, so the arguments of a test are
    // exactly what the program has to parse after its own path.
    std::vector<std::string> argv{CLI_PATH};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    // A fixed locale keeps the default separator the same on every machine.
    std::map<std::string, std::string> variables{{"CURRENCY_CONVERTER_ENDPOINT", endpoint},
                                                 {"LC_ALL", "C"}};
    // Assignment lets a caller's value replace a default. With insert() the "C" set above would
    // win, and the LC_ALL that CliLocale passes would not reach the program.
    for (const auto& [name, value] : environment) {
        variables[name] = value;
    }
    return testsupport::RunProcess(argv, variables, output);
}

// A SOAP answer of records with the given id, bid and ask texts, as the
// server puts them (XML escapes included).
std::string QuotesAnswer(const std::vector<std::array<std::string, 3>>& records) {
    std::ostringstream body;
    body << R"(<?xml version="1.0" encoding="utf-8"?>)"
         << R"(<soap:Envelope xmlns:soap="http://schemas.xmlsoap.org/soap/envelope/">)"
         << "<soap:Body><MnGetQuotesResponse xmlns=\"" << product::kServiceNamespace
         << "\"><MnGetQuotesResult>";
    for (const auto& [id, bid, ask] : records) {
        body << "<mnQuote><MnInstrumentid>" << id << "</MnInstrumentid><MnBid>" << bid
             << "</MnBid><MnAsk>" << ask << "</MnAsk></mnQuote>";
    }
    body << "</MnGetQuotesResult></MnGetQuotesResponse></soap:Body></soap:Envelope>";
    // RawHttpServer is given whole responses, status line and headers included, so the body has to
    // be wrapped before it is handed over.
    return testsupport::CannedResponse("text/xml; charset=utf-8", body.str());
}

// Splits board output into lines and each line into its tab-separated fields. What follows the
// last tab is added after the inner loop, so n tabs give n + 1 fields and empty ones are kept: a
// line of three tabs becomes four empty strings. The line feed that ends the output adds no row.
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
    // The board asks twice, and the order of the answers matters: the first gives only the bids to
    // compare with, the second gives the rows. EURUSD goes from 1.2 to 1.2345, so its change is
    // 1.2 - 1.2345 = -0.0345; a price that rose has a negative change. An unchanged bid prints 0,
    // while the new USDCHF row keeps its last tab and leaves the field after it empty.
    testsupport::RawHttpServer server({QuotesAnswer({{"EURUSD", "1.2", "1.21"},
                                                     {"USDJPY", "110.5", "110.6"},
                                                     {"XAUUSD", "650", "651"},
                                                     {"EURGBP", "0.7", "0.71"}}),
                                       QuotesAnswer({{"EURUSD", "1.2345", "1.2355"},
                                                     {"USDJPY", "110.25", "110.3"},
                                                     {"XAUUSD", "655.5", "656"},
                                                     {"EURGBP", "0.7", "0.705"},
                                                     {"USDCHF", "0.9", "0.91"}})});
    const ProcessResult result = RunCli(server.url("/wsMetaInfo/mnPrices.asmx"), {"board"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // The change is the first bid less the second; a row the first answer
    // lacks has none.
    EXPECT_EQ(result.out, "EURUSD\t1.2345\t1.2355\t-0.0345\n"
                          "USDJPY\t110.25\t110.3\t0.25\n"
                          "XAUUSD\t655.5\t656\t-5.5\n"
                          "EURGBP\t0.7\t0.705\t0\n"
                          "USDCHF\t0.9\t0.91\t\n");
    EXPECT_EQ(server.requests().size(), 2U);
}

// Tabs and line breaks in an id would forge board cells and rows; controls
// and bidirectional overrides would act on the terminal.
TEST(CliBoard, EscapesWhatTheServerSendsInAnId) {
    // The character references become a real tab and line feed once the XML is parsed, and the
    // three bytes after FAKE are U+202E in UTF-8. The backslash in the id comes out doubled;
    // otherwise an id holding the plain characters \x09 would look the same as an escaped tab.
    // Both answers are equal, hence the change of 0.
    const std::string answer = QuotesAnswer({{"EUR&#9;USD&#10;FAKE\xE2\x80\xAE\\x", "1", "2"}});
    testsupport::RawHttpServer server({answer, answer});
    const ProcessResult result = RunCli(server.url("/wsMetaInfo/mnPrices.asmx"), {"board"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "EUR\\x09USD\\x0AFAKE\\u202E\\\\x\t1\t2\t0\n");
}

TEST(CliBoard, PrintsAnEmptySlotAsEmptyFields) {
    gateway::ServerFaults faults;
    faults.encoding.nilItems = true;
    LoopbackQuoteServer server(faults);
    const ProcessResult result = RunCli(server.url(), {"board"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const auto rows = Rows(result.out);
    // The indexing below is unchecked, so a short board has to stop the test here. More than three
    // rows also means that the board goes on after the empty slot in the third one.
    ASSERT_GT(rows.size(), 3U);
    EXPECT_EQ(rows[2], (std::vector<std::string>{"", "", "", ""}));
    EXPECT_FALSE(rows[0][0].empty());
}

struct OutputCase {
    std::vector<std::string> arguments;
    std::string expected;
};

// GoogleTest finds this overload by argument-dependent lookup and uses it wherever it names the
// parameter. Without it a struct that has no stream operator is shown as raw bytes. The brackets
// keep an empty argument visible.
void PrintTo(const OutputCase& c, std::ostream* os) {
    for (const std::string& argument : c.arguments) {
        *os << '[' << argument << "] ";
    }
}

class CliOutput : public testing::TestWithParam<OutputCase> {};

TEST_P(CliOutput, MatchesTheWindowsTextsWithOneRequest) {
    gateway::ServerFaults faults;
    faults.bodyOverride = CannedAnswer(kWorkedExample);
    LoopbackQuoteServer server(faults);
    const ProcessResult result = RunCli(server.url(), GetParam().arguments);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, GetParam().expected + "\n");
    // A rate or a conversion needs one set of prices; only the board compares two.
    EXPECT_EQ(server.requests().size(), 1U);
}

// The rate is rounded to four decimals before it multiplies the amount: USD to EUR is 1 / 1.2 =
// 0.8333, and 250 * 0.8333 = 208.325, where the unrounded rate would give 208.3333. JPY to EUR is
// 1 / 132.6 = 0.00754, printed as 0.0075, and XAU to JPY is 650 * 110.5 = 71825. A currency
// without a price gives the rate 0 and still exits 0. An amount of a lone point counts as 0. The
// chosen separator applies to the amount read and to the rate printed.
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

// The bids are served through CannedAnswer, so each case brings its own prices. The message is all
// of standard error except the final line feed, which the test adds.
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

// An amount that is no number exits 2; prices that give no rate are the
// service's fault and exit 3.
TEST_P(CliNumberErrors, PrintTheSystemsTextAndExitWithTheirCode) {
    gateway::ServerFaults faults;
    faults.bodyOverride = CannedAnswer(GetParam().bids);
    LoopbackQuoteServer server(faults);
    const ProcessResult result = RunCli(server.url(), GetParam().arguments);
    EXPECT_EQ(result.exitCode, GetParam().exitCode);
    EXPECT_EQ(result.err, GetParam().message + "\n");
    // A caller that reads only standard output must not find a number there. A missing price
    // prints a rate of 0 and succeeds, but a zero or NaN price that the rate depends on prints
    // nothing.
    EXPECT_TRUE(result.out.empty());
}

// "1,5" fails because RunCli's C locale makes the point the separator, and an empty amount fails
// although a lone point is read as 0. 99999999999999 is accepted as a number, but times 132.6 it
// comes to about 1.3e16, which is refused; the amount is to blame, so the status is 2. With only
// USDEUR quoted, EUR to USD needs 1 / 0, and a NaN bid gives no rate either; both are the
// service's fault and exit 3.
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
                                                   kExitService,
                                                   kUnpriced + "Floating point division by zero"},
                                         ErrorCase{{{"USDEUR", "0"}},
                                                   {"convert", "1", "EUR", "USD"},
                                                   kExitService,
                                                   kUnpriced + "Floating point division by zero"},
                                         ErrorCase{{{"EURUSD", "NaN"}},
                                                   {"convert", "1", "EUR", "USD"},
                                                   kExitService,
                                                   kUnpriced + "Invalid floating point operation"},
                                         ErrorCase{{{"EURUSD", "NaN"}},
                                                   {"rate", "EUR", "USD"},
                                                   kExitService,
                                                   kUnpriced +
                                                       "Invalid floating point operation"}));

// A NaN bid after good rows: no row at all, rather than a board cut short.
TEST(CliBoard, PrintsNothingWhenARowCannotBePriced) {
    // The bad bid is in the last row of the second answer, when two rows could already have been
    // printed. Empty output therefore means that nothing is written until the whole board has been
    // priced.
    testsupport::RawHttpServer server(
        {QuotesAnswer(
             {{"EURUSD", "1.2", "1.21"}, {"USDJPY", "110.5", "110.6"}, {"XAUUSD", "650", "651"}}),
         QuotesAnswer({{"EURUSD", "1.2345", "1.2355"},
                       {"USDJPY", "110.25", "110.3"},
                       {"XAUUSD", "NaN", "656"}})});
    const ProcessResult result = RunCli(server.url("/wsMetaInfo/mnPrices.asmx"), {"board"});
    EXPECT_EQ(result.exitCode, kExitService);
    EXPECT_EQ(result.err, kUnpriced + "Invalid floating point operation\n");
    EXPECT_EQ(result.out, "");
}

// The reason is the system's text for the failed write, which the test expects after the program's
// own prefix.
struct OutputFailureCase {
    std::vector<std::string> arguments;
    testsupport::Output output;
    std::string reason;
};

void PrintTo(const OutputFailureCase& c, std::ostream* os) {
    for (const std::string& argument : c.arguments) {
        *os << '[' << argument << "] ";
    }
    *os << c.reason;
}

class CliOutputFailures : public testing::TestWithParam<OutputFailureCase> {};

// Output that does not arrive is a failure, whether the write or the close
// finds it, and a closed pipe does not kill the program.
TEST_P(CliOutputFailures, ExitFourWithTheReason) {
    gateway::ServerFaults faults;
    faults.bodyOverride = CannedAnswer(kWorkedExample);
    LoopbackQuoteServer server(faults);
    const ProcessResult result = RunCli(server.url(), GetParam().arguments, {}, GetParam().output);
    // RunProcess starts the program with SIGPIPE at its default, and that would end it at the
    // first write to the closed pipe. Exit 4 with "Broken pipe" is possible only when the program
    // has dealt with the signal itself and sees the write fail.
    EXPECT_EQ(result.exitCode, kExitFailure) << result.err;
    EXPECT_EQ(result.err,
              "currency-converter-cli: cannot write the output: " + GetParam().reason + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Outputs, CliOutputFailures, testing::ValuesIn([] {
        // Crosses five commands with both kinds of broken output, ten cases in all. The last two
        // commands print fixed text and need no quotes, yet they have to report a lost write like
        // the others.
        std::vector<OutputFailureCase> cases;
        const std::vector<std::vector<std::string>> commands{{"board"},
                                                             {"rate", "EUR", "USD"},
                                                             {"convert", "100", "EUR", "USD"},
                                                             {"--version"},
                                                             {"--help"}};
        for (const auto& arguments : commands) {
            cases.push_back(
                {arguments, testsupport::Output::FullDevice, "No space left on device"});
            cases.push_back({arguments, testsupport::Output::ClosedPipe, "Broken pipe"});
        }
        return cases;
    }()));

TEST(CliServiceErrors, PrintTheConnectionMessageAndTheCauseAndExitThree) {
    // One server is used for the first two runs, and SetFaults changes what it does between them.
    // Each run fills a fresh ServerFaults; reusing the first would leave its soapFault set beside
    // the 404.
    LoopbackQuoteServer server;
    const std::string connectionMessage = rates::ConnectionMessage() + "\n";

    gateway::ServerFaults fault;
    fault.soapFault = "Quotes are closed";
    server.SetFaults(fault);
    ProcessResult result = RunCli(server.url(), {"rate", "EUR", "USD"});
    EXPECT_EQ(result.exitCode, kExitService);
    EXPECT_EQ(result.err, connectionMessage + "Quotes are closed\n");

    gateway::ServerFaults notFound;
    notFound.statusCode = 404;
    server.SetFaults(notFound);
    result = RunCli(server.url(), {"board"});
    EXPECT_EQ(result.exitCode, kExitService);
    EXPECT_EQ(result.err, connectionMessage + "Not Found (404) - '" + server.url() + "'\n");

    // Nothing listens on this port, so the failure comes from the transport and not from an
    // answer. The transport's own words are left out of the comparison: only the connection
    // message at the start and the URL with the SOAPAction label are checked.
    const testsupport::ClosedPort closed;
    const std::string refusing =
        "http://127.0.0.1:" + std::to_string(closed.port()) + product::kEndpointPath;
    result = RunCli(refusing, {"convert", "1", "EUR", "USD"});
    EXPECT_EQ(result.exitCode, kExitService);
    EXPECT_TRUE(result.err.starts_with(connectionMessage)) << result.err;
    EXPECT_NE(result.err.find(" - URL:" + refusing + " - SOAPAction:"), std::string::npos)
        << result.err;

    // An unsupported scheme is refused by its name, with the same status as a service that cannot
    // be reached.
    result = RunCli("ftp://127.0.0.1/quotes", {"rate", "EUR", "USD"});
    EXPECT_EQ(result.exitCode, kExitService);
    EXPECT_EQ(result.err, connectionMessage +
                              "Invalid url 'ftp://127.0.0.1/quotes' - only supports 'http' "
                              "and 'https' schemes\n");
}

// Reason phrases and fault strings reach stderr with their controls escaped.
TEST(CliServiceErrors, EscapeWhatTheServerSends) {
    // The reason phrase holds terminal sequences: one sets the window title, and ESC [2J clears
    // the screen. Printed raw, they would act on the terminal of whoever reads the error. A
    // hand-written response carries them exactly as they stand.
    testsupport::RawHttpServer server("HTTP/1.1 404 \x1B]0;pwned\x07\x1B[2J\r\n"
                                      "Content-Length: 0\r\nConnection: close\r\n\r\n");
    const std::string url = server.url("/wsMetaInfo/mnPrices.asmx");
    ProcessResult result = RunCli(url, {"rate", "EUR", "USD"});
    EXPECT_EQ(result.exitCode, kExitService);
    EXPECT_EQ(result.err,
              rates::ConnectionMessage() + "\n\\x1B]0;pwned\\x07\\x1B[2J (404) - '" + url + "'\n");

    // The same must hold for text that arrives inside the SOAP answer. Even a tab is escaped here,
    // so the fault stays one line of visible characters.
    gateway::ServerFaults fault;
    fault.soapFault = "closed\xE2\x80\xAE\tnow";
    LoopbackQuoteServer quoteServer(fault);
    result = RunCli(quoteServer.url(), {"rate", "EUR", "USD"});
    EXPECT_EQ(result.exitCode, kExitService);
    EXPECT_EQ(result.err, rates::ConnectionMessage() + "\nclosed\\u202E\\x09now\n");
}

TEST(CliServiceErrors, NeverPrintTheUserPartOfTheEndpoint) {
    const testsupport::ClosedPort closed;
    const std::string shown =
        "http://127.0.0.1:" + std::to_string(closed.port()) + product::kEndpointPath;
    // Puts a user name and password between the scheme and the host of the same address. The
    // message has to show the address without them, and the two searches at the end make sure that
    // neither part turns up elsewhere in standard error.
    const std::string withUserPart = "http://trader:s3cret@" + shown.substr(std::strlen("http://"));
    const ProcessResult result = RunCli(withUserPart, {"rate", "EUR", "USD"});
    EXPECT_EQ(result.exitCode, kExitService);
    EXPECT_NE(result.err.find(" - URL:" + shown + " - SOAPAction:"), std::string::npos)
        << result.err;
    EXPECT_EQ(result.err.find("s3cret"), std::string::npos) << result.err;
    EXPECT_EQ(result.err.find("trader"), std::string::npos) << result.err;
}

// A server that drips its answer for about half a minute, always well inside
// the no-data limit and the default deadline: --deadline ends the request
// after two seconds with the transport's text, the URL and the SOAPAction, and
// the service's exit status. Were the option ignored, the rate would print.
TEST(CliDeadline, EndsARequestToAServerThatDrips) {
    const std::string answer = QuotesAnswer({{"EURUSD", "1.2", "1.21"}});
    testsupport::RawHttpServer server(answer);
    // Spreads about thirty seconds over the bytes of the response: 500 bytes would give 60 ms for
    // each. The division drops fractions of a millisecond, so the total comes out somewhat
    // shorter, and a response of more than 30000 bytes would get no pause at all.
    server.SetBytePause(std::chrono::milliseconds(30000) / answer.size());
    const std::string url = server.url(product::kEndpointPath);
    const ProcessResult result = RunCli(url, {"--deadline", "2", "rate", "EUR", "USD"});
    EXPECT_EQ(result.exitCode, kExitService);
    EXPECT_TRUE(result.err.starts_with(rates::ConnectionMessage() + "\nOperation timed out"))
        << result.err;
    EXPECT_TRUE(result.err.ends_with(
        " - URL:" + url + " - SOAPAction:" + product::kServiceNamespace + "MnGetQuotes\n"))
        << result.err;
    EXPECT_TRUE(result.out.empty());
    // A single request means that the program gives up at the deadline and does not try again.
    EXPECT_EQ(server.requests().size(), 1U);
}

class CliUsage : public testing::TestWithParam<std::vector<std::string>> {};

// The server is running and would answer, so an empty request list shows that the command line is
// rejected before anything is sent.
TEST_P(CliUsage, ExitsOneWithTheUsageTextAndSendsNothing) {
    LoopbackQuoteServer server;
    const ProcessResult result = RunCli(server.url(), GetParam());
    EXPECT_EQ(result.exitCode, kExitUsage);
    EXPECT_TRUE(result.err.starts_with("currency-converter-cli: ")) << result.err;
    EXPECT_NE(result.err.find("Usage: currency-converter-cli"), std::string::npos);
    EXPECT_TRUE(result.out.empty());
    EXPECT_TRUE(server.requests().empty());
}

// BTC stands for a currency code the program does not know. 86401 is one second over a day of 24 *
// 60 * 60 = 86400, and the two bytes D9 AB are the single character U+066B, too long for a
// separator of one byte.
INSTANTIATE_TEST_SUITE_P(
    CommandLines, CliUsage,
    testing::Values(std::vector<std::string>{"rate", "EUR", "BTC"},
                    // Separators that would be read as part of a number.
                    std::vector<std::string>{"--decimal-separator", "0", "rate", "EUR", "USD"},
                    std::vector<std::string>{"--decimal-separator", "e", "rate", "EUR", "USD"},
                    std::vector<std::string>{"--decimal-separator", "\xD9\xAB", "rate", "EUR",
                                             "USD"},
                    // Deadlines of no time, of more than a day, or not in seconds.
                    std::vector<std::string>{"--deadline", "0", "rate", "EUR", "USD"},
                    std::vector<std::string>{"--deadline", "86401", "rate", "EUR", "USD"},
                    std::vector<std::string>{"--deadline", "1.5", "rate", "EUR", "USD"}));

// A locale whose decimal separator is not one byte: U+066B in ps_AF.
class LocaleWithWideSeparator {
public:
    // Builds the locale in a directory of its own, so the test needs only the locale sources and
    // not an installed ps_AF. The object owns the directory and removes it when it goes.
    LocaleWithWideSeparator() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "cc-locale-XXXXXX").string();
        // mkdtemp writes the final name over the X characters, so it needs a string it may change,
        // and the path is taken only afterwards. When this throws, the destructor does not run and
        // m_directory has not been set.
        if (mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("mkdtemp failed");
        }
        m_directory = pattern;
        // -c: the definition's warnings do not matter for its numeric part.
        const std::string command =
            "localedef -c -i ps_AF -f UTF-8 " + (m_directory / kName).string() + " >/dev/null 2>&1";
        // The status does not decide anything: localedef can return nonzero for mere warnings
        // although it has written its files. made() looks for the LC_NUMERIC file instead.
        [[maybe_unused]] const int status = std::system(command.c_str());
    }
    ~LocaleWithWideSeparator() { std::filesystem::remove_all(m_directory); }
    bool made() const { return std::filesystem::exists(m_directory / kName / "LC_NUMERIC"); }
    // LOCPATH makes the C library search the temporary directory, where the locale's subdirectory
    // has to bear the name given in LC_ALL; kName serves for both. This LC_ALL also replaces the
    // "C" that RunCli sets.
    std::map<std::string, std::string> environment() const {
        return {{"LOCPATH", m_directory.string()}, {"LC_ALL", kName}};
    }

private:
    static constexpr const char* kName = "ps_AF.UTF-8";
    std::filesystem::path m_directory;
};

TEST(CliLocale, SeparatorOfSeveralBytesFallsBackToThePointAndSaysSo) {
    const LocaleWithWideSeparator locale;
    // Without the built locale the program would have no wide separator to complain about, and the
    // failures below would point at the wrong cause.
    ASSERT_TRUE(locale.made()) << "localedef could not build ps_AF (package locales)";
    gateway::ServerFaults faults;
    faults.bodyOverride = CannedAnswer(kWorkedExample);
    LoopbackQuoteServer server(faults);
    const ProcessResult result =
        RunCli(server.url(), {"convert", "12.5", "EUR", "USD"}, locale.environment());
    // The fallback is a warning and not an error: the amount is read with a point, 12.5 * 1.2 = 15
    // is printed, and the status stays 0.
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "15\n");
    EXPECT_EQ(result.err, "currency-converter-cli: the locale's decimal separator '\xD9\xAB' "
                          "cannot be used; using '.'\n");
}

} // namespace
