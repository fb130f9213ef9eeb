// The command-line companion against the reference rates gateway on
// loopback: every pair of paper currencies priced from the fixture's
// figures, the metals unpriced, and the status command.

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "BuildSettings.h"
#include "gateway/EcbSource.h"
#include "gateway/NbuSource.h"
#include "gateway/QuoteFeed.h"
#include "gateway/QuoteServer.h"
#include "gateway/ReferenceSources.h"
#include "tests/cli/ChildProcess.h"
#include "tests/gateway/EcbTestFiles.h"
#include "tests/gateway/StandInPublisher.h"
#include "tests/support/ClosedPort.h"
#include "tests/support/RawHttpServer.h"

namespace {

using testsupport::ProcessResult;

// Runs the command-line program as a child process and checks its exact output, error text and
// exit code. Rates come either from an in-process gateway preloaded with fixture files or from
// separately started gateway programs; the status command is tested against canned HTTP responses.
// For the pair tests the fixture figures are read a second time with regular expressions, turned
// into an interval of acceptable rates, and compared with the rate parsed from the program's
// printed sentence. Gateways and servers must outlive the runs that use their address, so the
// tests hold them as local objects.
constexpr int kExitService = 3;
// Half a step in the fourth decimal, the largest error a single rounding to four decimals can add.
constexpr double kLookupRounding = 0.00005;

// The tests below fix the number of these codes at 16 and tell metals from paper money by a
// leading X, so no code starting with X belongs here. A code added here also needs an instrument
// against USD, on which the cross in Bounds relies.
const std::vector<std::string> kPaperCurrencies = {"AUD", "CAD", "CHF", "EUR", "GBP", "HKD",
                                                   "JPY", "MXN", "NOK", "NZD", "PLN", "SEK",
                                                   "SGD", "TRY", "USD", "ZAR"};

// The endpoint travels in the environment. The dot separator and the C locale pin the output
// format, so that exact text comparisons and std::stod in RateOf work whatever the machine's own
// locale is.
ProcessResult RunCli(const std::string& endpoint, const std::vector<std::string>& arguments) {
    std::vector<std::string> argv{CLI_PATH, "--decimal-separator", "."};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return testsupport::RunProcess(argv,
                                   {{"CURRENCY_CONVERTER_ENDPOINT", endpoint}, {"LC_ALL", "C"}});
}

// Units per euro as the fixture writes them, read here without the gateway's parser.
std::map<std::string, double> FixtureFigures() {
    // Kept in a named string because the regex iterators point into it; iterating over a temporary
    // would leave them dangling.
    const std::string file = testsupport::FixtureDailyFile();
    const std::regex entry(R"(currency='([A-Z]{3})' rate='([0-9.]+)')");
    // The euro is the base of these figures, so it is seeded by hand at 1.0; without it
    // perEuro.at("EUR") would throw.
    std::map<std::string, double> figures{{"EUR", 1.0}};
    for (auto it = std::sregex_iterator(file.begin(), file.end(), entry);
         it != std::sregex_iterator(); ++it) {
        figures[(*it)[1]] = std::stod((*it)[2]);
    }
    return figures;
}

// Hryvnias per unit of the metals and the dollar in the metals fixture,
// read here without the gateway's parser.
std::map<std::string, double> NbuFigures() {
    const std::string file = testsupport::NbuDailyFile();
    // The raw string needs its own delimiter, since the pattern itself contains a parenthesis
    // followed by a quote, which would end a plain one.
    const std::regex entry(R"re("rate":([0-9.]+),"cc":"([A-Z]{3})")re");
    std::map<std::string, double> figures;
    for (auto it = std::sregex_iterator(file.begin(), file.end(), entry);
         it != std::sregex_iterator(); ++it) {
        // The groups stand the other way round than in FixtureFigures: here the rate comes first
        // and the code second.
        figures[(*it)[2]] = std::stod((*it)[1]);
    }
    return figures;
}

// The gateway serving the fixtures from its cache, the currencies' alone or
// the metals' beside them; the publishers' addresses refuse, so nothing but
// the cache is served.
class FixtureGateway {
public:
    // Fills the cache before any source is built, then hands the sources to the server and starts
    // it. The order matters: with the publishers' addresses refusing, the files already in the
    // folder are all there is to serve.
    explicit FixtureGateway(bool withMetals = false) {
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before a source can read the file. Binary mode keeps the line ends as the fixture has
        // them.
        std::ofstream(m_cache.path() / gateway::RatesCache::kFileName, std::ios::binary)
            << testsupport::FixtureDailyFile();
        const std::string refusing = "http://127.0.0.1:" + std::to_string(m_closed.port());
        gateway::EcbSourceOptions options;
        options.url = refusing + "/";
        options.cacheFolder = m_cache.path();
        // The fixture's own time stands in for the system clock, so the age of the cached rates
        // does not depend on the day the test runs.
        options.clock = [] { return testsupport::FixtureNow(); };
        auto ecb = std::make_unique<gateway::EcbSource>(std::move(options));
        std::unique_ptr<gateway::QuoteSource> source;
        if (withMetals) {
            std::ofstream(m_cache.path() / gateway::NbuSourceOptions::kCacheFileName,
                          std::ios::binary)
                << testsupport::NbuDailyFile();
            gateway::NbuSourceOptions metals;
            metals.base = refusing;
            metals.cacheFolder = m_cache.path();
            metals.clock = [] { return testsupport::FixtureNow(); };
            source = std::make_unique<gateway::ReferenceSources>(
                std::move(ecb), std::make_unique<gateway::NbuSource>(std::move(metals)));
        } else {
            source = std::move(ecb);
        }
        m_server =
            std::make_unique<gateway::QuoteServer>(std::move(source), product::kServiceNamespace);
        // Port 0 lets the system choose a free port, so tests can run side by side; url() must
        // therefore be read after this call.
        m_server->Start("127.0.0.1", 0);
    }
    std::string url() const { return m_server->endpointUrl(); }

private:
    // Members are destroyed in reverse order: the server goes first, while its cache folder and
    // the refused port are still held.
    testsupport::ClosedPort m_closed;
    testsupport::TemporaryFolder m_cache;
    std::unique_ptr<gateway::QuoteServer> m_server;
};

// A closed range of acceptable rates. Holds is false for NAN, so a rate that RateOf could not read
// fails the check as well.
struct Interval {
    double low;
    double high;
    Interval Widened(double by) const { return {low - by, high + by}; }
    bool Holds(double x) const { return x >= low && x <= high; }
};

// Half the last quoted digit of a price of this size, as dealers round.
double HalfStep(double price) {
    constexpr double kSmall = 20.0;
    constexpr double kMedium = 500.0;
    return price < kSmall ? 0.00005 : price < kMedium ? 0.0005 : 0.005;
}

// Where the lookup's rate of a pair may lie, given the true euro figures:
// the quoted instrument within its dealer rounding, an inverse or a cross
// over USD within the lookup's four-decimal rounding of each step.
Interval Bounds(const std::map<std::string, double>& perEuro, const std::string& from,
                const std::string& to) {
    // Exact, with no rounding allowed for.
    if (from == to) {
        return {1.0, 1.0};
    }
    const std::vector<std::string>& ids = gateway::QuoteFeed::InstrumentIds();
    auto quoted = [&](const std::string& base,
                      const std::string& quote) -> std::optional<Interval> {
        if (std::find(ids.begin(), ids.end(), base + quote) == ids.end()) {
            return std::nullopt;
        }
        // Both figures are units per euro, so their quotient is the price of one unit of the base
        // in the quote currency.
        const double mid = perEuro.at(quote) / perEuro.at(base);
        return Interval{mid, mid}.Widened(HalfStep(mid));
    };
    if (const auto direct = quoted(from, to)) {
        return *direct;
    }
    if (const auto inverse = quoted(to, from)) {
        // The ends swap because 1/x falls as x rises. With EURUSD at 1.0632 the quote lies in
        // 1.06315 to 1.06325, its inverse in about 0.94051 to 0.94060, and the lookup's rounding
        // widens that to about 0.94046 to 0.94065.
        return Interval{1.0 / inverse->high, 1.0 / inverse->low}.Widened(kLookupRounding);
    }
    const Interval first = Bounds(perEuro, from, "USD");
    const Interval second = Bounds(perEuro, "USD", to);
    // Low times low and high times high bound the product because rates are positive. A leg that
    // is itself an inverse already carries its own rounding, and the product's rounding is added
    // on top.
    return Interval{first.low * second.low, first.high * second.high}.Widened(kLookupRounding);
}

// Accepts a run that exits with 0 and prints exactly one sentence for this pair. Otherwise it
// records a failure with both output streams and returns NAN, which lets the caller's loop carry
// on with the next pair.
double RateOf(const ProcessResult& result, const std::string& from, const std::string& to) {
    const std::regex sentence("1 " + from + " = ([0-9.eE+-]+) " + to + "\n");
    std::smatch match;
    if (result.exitCode != 0 || !std::regex_match(result.out, match, sentence)) {
        ADD_FAILURE() << from << to << ": exit " << result.exitCode << ", " << result.out
                      << result.err;
        return NAN;
    }
    return std::stod(match[1]);
}

TEST(GatewayCli, EveryPairOfPaperCurrenciesIsPricedFromTheEuroFigures) {
    const FixtureGateway gateway;
    const std::map<std::string, double> perEuro = FixtureFigures();
    // The euro plus 30 currencies in the file. The check stops the test at once if the pattern in
    // FixtureFigures no longer fits the fixture.
    ASSERT_EQ(perEuro.size(), 31U);
    std::size_t pairs = 0;
    for (const std::string& from : kPaperCurrencies) {
        for (const std::string& to : kPaperCurrencies) {
            if (from == to) {
                continue;
            }
            ++pairs;
            const double rate = RateOf(RunCli(gateway.url(), {"rate", from, to}), from, to);
            const double trueCross = perEuro.at(to) / perEuro.at(from);
            const Interval allowed = Bounds(perEuro, from, to);
            // Checks Bounds itself before the program's answer is judged by it: the unrounded
            // cross has to lie inside any correct interval.
            ASSERT_TRUE(allowed.Holds(trueCross)) << from << to;
            EXPECT_TRUE(allowed.Holds(rate))
                << from << to << ": " << rate << " against the true " << trueCross << ", allowed "
                << allowed.low << " to " << allowed.high;
            // Not implied by the interval, whose low end can fall below zero when a rate is
            // smaller than the rounding.
            EXPECT_GT(rate, 0.0) << from << to;
        }
    }
    EXPECT_EQ(pairs, 16U * 15U);
}

// With the metals' publisher beside the central bank: every pair with a
// metal is priced, XAUUSD and XAGUSD at the bank's figures and the rest
// within the lookup's own rounding.
TEST(GatewayCli, EveryPairWithAMetalIsPricedFromBothPublishers) {
    const FixtureGateway gateway(true);
    std::map<std::string, double> perEuro = FixtureFigures();
    const std::map<std::string, double> hryvnias = NbuFigures();
    for (const std::string metal : {"XAU", "XAG"}) {
        // Dividing the two hryvnia prices gives dollars per unit of metal; dividing dollars per
        // euro by that gives units of metal per euro, the form Bounds expects. For gold that is
        // 1.0632 / 2603.89, about 0.000408.
        perEuro[metal] = perEuro.at("USD") / (hryvnias.at(metal) / hryvnias.at("USD"));
    }
    EXPECT_EQ(RunCli(gateway.url(), {"rate", "XAU", "USD"}).out, "1 XAU = 2603.89 USD\n");
    EXPECT_EQ(RunCli(gateway.url(), {"rate", "XAG", "USD"}).out, "1 XAG = 30.812 USD\n");
    std::vector<std::string> all = kPaperCurrencies;
    all.insert(all.end(), {"XAG", "XAU"});
    std::size_t pairs = 0;
    for (const std::string& from : all) {
        for (const std::string& to : all) {
            // Skips pairs without a metal, which the test above covers.
            if (from == to || (from[0] != 'X' && to[0] != 'X')) {
                continue;
            }
            ++pairs;
            const double rate = RateOf(RunCli(gateway.url(), {"rate", from, to}), from, to);
            // A rate of zero can be correct here, so it is not ruled out as it is for paper money.
            // One dollar buys about 0.000384 of gold, and a currency worth under a tenth of a
            // dollar buys less than 0.00005, which rounds to nothing at four decimals.
            const Interval allowed = Bounds(perEuro, from, to);
            EXPECT_TRUE(allowed.Holds(rate)) << from << to << ": " << rate << ", allowed "
                                             << allowed.low << " to " << allowed.high;
        }
    }
    // Each metal against the 17 other codes, then each of the 16 paper currencies against both
    // metals: 34 + 32 = 66.
    EXPECT_EQ(pairs, 2U * 17U + 2U * 16U);
}

// A missing rate is no error to the program: it exits with 0 and prints a rate of 0, which differs
// from the NAN that RateOf returns for output it cannot read.
TEST(GatewayCli, WithoutTheMetalsPublisherMetalsHaveNoRate) {
    const FixtureGateway gateway;
    for (const auto& [from, to] : std::vector<std::pair<std::string, std::string>>{
             {"XAU", "USD"}, {"USD", "XAU"}, {"XAG", "EUR"}, {"GBP", "XAG"}, {"XAU", "XAG"}}) {
        EXPECT_EQ(RateOf(RunCli(gateway.url(), {"rate", from, to}), from, to), 0.0) << from << to;
    }
}

// Waits for a file that another process writes; the test runner's deadline
// ends the wait if it never comes.
void AwaitFile(const std::filesystem::path& file) {
    constexpr std::chrono::milliseconds kPoll{20};
    while (!std::filesystem::exists(file)) {
        std::this_thread::sleep_for(kPoll);
    }
}

// The real programs: a gateway fetches and caches, is stopped, and a new one
// serves the cached rates at once although the publisher is gone.
TEST(GatewayCli, RestartedGatewayServesItsCacheWithThePublisherGone) {
    const testsupport::TemporaryFolder cache;
    // The metals' publisher refuses: the currencies go on without it.
    const testsupport::ClosedPort closed;
    const std::string nbuUrl = "http://127.0.0.1:" + std::to_string(closed.port());
    std::string publisherUrl;
    {
        testsupport::StandInPublisher publisher(
            testsupport::PublisherAnswer{{}, 200, "text/xml", testsupport::FixtureDailyFile(), {}});
        // Copied out of the block so that the second gateway is given the same address after the
        // publisher is gone.
        publisherUrl = publisher.url();
        testsupport::BackgroundProcess first({QUOTE_SERVER_PATH, "--source", "ecb", "--ecb-url",
                                              publisherUrl, "--nbu-url", nbuUrl, "--cache-dir",
                                              cache.path().string()});
        // The gateway's first line of output is its port, chosen at start.
        const std::string port = first.ReadLine();
        // The file must exist before the first gateway is stopped, or the restarted one would have
        // nothing to serve.
        AwaitFile(cache.path() / gateway::RatesCache::kFileName);
        const ProcessResult fetched = RunCli(
            "http://127.0.0.1:" + port + "/wsMetaInfo/mnPrices.asmx", {"rate", "EUR", "USD"});
        EXPECT_EQ(fetched.out, "1 EUR = 1.0632 USD\n") << fetched.err;
    }
    testsupport::BackgroundProcess restarted({QUOTE_SERVER_PATH, "--source", "ecb", "--ecb-url",
                                              publisherUrl, "--nbu-url", nbuUrl, "--cache-dir",
                                              cache.path().string()});
    const std::string endpoint =
        "http://127.0.0.1:" + restarted.ReadLine() + "/wsMetaInfo/mnPrices.asmx";

    const ProcessResult result = RunCli(endpoint, {"rate", "GBP", "JPY"});

    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "1 GBP = 188.173 JPY\n");
}

// The endpoint carries a path, a query and a fragment; the request line must show none of them,
// just /status on the same host and port.
TEST(GatewayCli, StatusAsksTheEndpointsOrigin) {
    testsupport::RawHttpServer server(
        testsupport::CannedResponse("application/json", R"({"sources":[{"source":"simulated"}]})"));

    const ProcessResult result =
        RunCli(server.url("/wsMetaInfo/mnPrices.asmx?x=1#part"), {"status"});

    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "simulated: made-up prices, not real rates\n");
    ASSERT_EQ(server.requests().size(), 1U);
    EXPECT_TRUE(server.requests().front().starts_with("GET /status HTTP/1.1\r\n"))
        << server.requests().front();
}

// One canned status body and the complete text the program must print for it.
struct StatusCase {
    const char* name;
    std::string status;
    std::string printed;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// StatusCase. Failures then show the case's name instead of its raw bytes.
void PrintTo(const StatusCase& c, std::ostream* out) {
    *out << c.name;
}

class StatusLinesTest : public testing::TestWithParam<StatusCase> {};

TEST_P(StatusLinesTest, PrintsOneLinePerSource) {
    testsupport::RawHttpServer server(
        testsupport::CannedResponse("application/json", GetParam().status + "\n"));
    const ProcessResult result = RunCli(server.url("/wsMetaInfo/mnPrices.asmx"), {"status"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, GetParam().printed);
}

// The cases cover fields that are null, false or left out: a null date reads "no rates yet", a
// null lastAttempt "no attempt yet", and without nextAttempt that part of the line is dropped. In
// the last case the JSON escape stands for the single byte 0x1B, which must come out as the four
// visible characters \x1B and not reach the terminal as a control code.
INSTANTIATE_TEST_SUITE_P(
    GatewayCli, StatusLinesTest,
    testing::Values(
        StatusCase{"BothSources",
                   R"({"sources":[{"source":"ecb","date":"2026-12-14",)"
                   R"("lastAttempt":"2026-12-15T12:00:00Z","outcome":"ok","outOfDate":false,)"
                   R"("nextAttempt":"2026-12-15T15:00:00Z"},{"source":"nbu",)"
                   R"("date":"2026-12-14","lastAttempt":"2026-12-15T12:00:00Z",)"
                   R"("outcome":"the publisher answered HTTP 503","outOfDate":true,)"
                   R"("nextAttempt":"2026-12-15T12:05:00Z"}]})",
                   "ECB: rates of 2026-12-14; last attempt 2026-12-15T12:00:00Z: ok; next "
                   "attempt 2026-12-15T15:00:00Z\n"
                   "NBU: rates of 2026-12-14 (out of date); last attempt 2026-12-15T12:00:00Z: "
                   "the publisher answered HTTP 503; next attempt 2026-12-15T12:05:00Z\n"},
        StatusCase{"NothingYet",
                   R"({"sources":[{"source":"nbu","date":null,"lastAttempt":null,)"
                   R"("outcome":null,"outOfDate":false,"nextAttempt":"2026-12-15T12:00:00Z"}]})",
                   "NBU: no rates yet; no attempt yet; next attempt 2026-12-15T12:00:00Z\n"},
        // A gateway of an earlier release answers its one source flat.
        StatusCase{"EarlierGateway",
                   R"({"source":"ecb","date":"2026-12-14","lastAttempt":"2026-12-15T15:00:02Z",)"
                   R"("outcome":"ok"})",
                   "ECB: rates of 2026-12-14; last attempt 2026-12-15T15:00:02Z: ok\n"},
        StatusCase{"ControlCharactersEscaped",
                   R"({"sources":[{"source":"ecb","date":null,)"
                   R"("lastAttempt":"2026-12-15T12:00:00Z","outcome":"bad\u001b[2Jname"}]})",
                   "ECB: no rates yet; last attempt 2026-12-15T12:00:00Z: bad\\x1B[2Jname\n"}),
    [](const testing::TestParamInfo<StatusCase>& caseInfo) { return caseInfo.param.name; });

// The response is a whole HTTP answer, status line and headers included, so a case can also vary
// the HTTP status.
struct StatusFailure {
    const char* name;
    std::string response;
    const char* reason;
};

void PrintTo(const StatusFailure& failure, std::ostream* out) {
    *out << failure.name;
}

class StatusFailureTest : public testing::TestWithParam<StatusFailure> {};

// Standard output must stay empty, so that a script reading it never takes an error for a status;
// the reason goes to standard error.
TEST_P(StatusFailureTest, IsAServiceErrorWithTheReason) {
    testsupport::RawHttpServer server(GetParam().response);
    const ProcessResult result = RunCli(server.url("/wsMetaInfo/mnPrices.asmx"), {"status"});
    EXPECT_EQ(result.exitCode, kExitService);
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.err.find(GetParam().reason), std::string::npos) << result.err;
}

// Each case fails at a different point: the HTTP status, the length, the JSON form, then the type
// of sources. NestedDeep is well-formed JSON of 4000 characters, shorter than the 5000 of TooLong,
// and must be turned down for its form, not its length.
INSTANTIATE_TEST_SUITE_P(
    GatewayCli, StatusFailureTest,
    testing::Values(
        StatusFailure{"NotFound",
                      "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n",
                      "answered HTTP 404"},
        StatusFailure{"TooLong",
                      testsupport::CannedResponse("application/json", std::string(5000, 'x')),
                      "more than a status line"},
        StatusFailure{"NotJson", testsupport::CannedResponse("text/plain", "ok\n"),
                      "not a JSON object"},
        StatusFailure{"NestedDeep",
                      testsupport::CannedResponse("application/json",
                                                  std::string(2000, '[') + std::string(2000, ']')),
                      "not a JSON object"},
        StatusFailure{"SourcesNotAList",
                      testsupport::CannedResponse("application/json", R"({"sources":1})"),
                      "not a list"}),
    [](const testing::TestParamInfo<StatusFailure>& caseInfo) { return caseInfo.param.name; });

// With no HTTP answer at all, the message still has to name the /status address that was asked.
TEST(GatewayCli, StatusOfAServerThatIsNotThereIsAServiceError) {
    const testsupport::ClosedPort closed;
    const std::string endpoint =
        "http://127.0.0.1:" + std::to_string(closed.port()) + "/wsMetaInfo/mnPrices.asmx";
    const ProcessResult result = RunCli(endpoint, {"status"});
    EXPECT_EQ(result.exitCode, kExitService);
    EXPECT_NE(result.err.find("/status"), std::string::npos) << result.err;
}

} // namespace
