// The companion's history and dated conversions against the real gateway,
// whose publishers (a stand-in on loopback) serve 90 days of our own figures.

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "gateway/QuoteFeed.h"
#include "rates/Conversion.h"
#include "rates/RateHistory.h"
#include "tests/cli/ChildProcess.h"
#include "tests/gateway/EcbTestFiles.h"
#include "tests/gateway/StandInPublisher.h"
#include "tests/support/ClosedPort.h"
#include "tests/support/HttpGet.h"

namespace {

using std::chrono::days;
using std::chrono::sys_days;
using testsupport::HistoryFigure;
using testsupport::NbuHistoryFigure;
using testsupport::ProcessResult;

constexpr int kExitService = 3;

sys_days Today() {
    return std::chrono::floor<days>(std::chrono::system_clock::now());
}

// The latest day of that weekday at least a week back, so that the days
// around it are in the 90-day file.
sys_days LastBefore(std::chrono::weekday weekday) {
    sys_days day = Today() - days(7);
    while (std::chrono::weekday(day) != weekday) {
        day -= days(1);
    }
    return day;
}

// A Wednesday the publisher did not publish.
sys_days MissingDay() {
    return LastBefore(std::chrono::Wednesday);
}

// A Thursday the metals' bank gave no silver price for.
sys_days MissingMetalDay() {
    return LastBefore(std::chrono::Thursday);
}

double Round4(double value) {
    return std::round(value * 10000) / 10000;
}

// An instrument's price as the gateway derives it from the euro figures.
double Instrument(const std::string& base, const std::string& quote, sys_days day) {
    const double perEuroBase = base == "EUR" ? 1.0 : HistoryFigure(base, day);
    return gateway::RoundPrice(HistoryFigure(quote, day) / perEuroBase);
}

// A metal's dollar price as the gateway derives it from the bank's hryvnias.
double MetalPrice(const std::string& metal, sys_days day) {
    return gateway::RoundPrice(NbuHistoryFigure(metal, day) / NbuHistoryFigure("USD", day));
}

std::vector<sys_days> PublishedDays(int span);

struct PairCase {
    const char* name;
    std::string from;
    std::string to;
    // The rate the window's lookup finds on a day, worked out here by hand.
    std::function<double(sys_days)> rate;
    // The days with a rate among the last `span`, oldest first.
    std::vector<sys_days> (*days)(int span) = PublishedDays;
};

void PrintTo(const PairCase& pair, std::ostream* out) {
    *out << pair.name;
}

ProcessResult RunCli(const std::string& endpoint, const std::vector<std::string>& arguments) {
    std::vector<std::string> argv{CLI_PATH, "--decimal-separator", "."};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return testsupport::RunProcess(argv,
                                   {{"CURRENCY_CONVERTER_ENDPOINT", endpoint}, {"LC_ALL", "C"}});
}

// The publisher's days: the working days of the last 90 but the missing one.
std::vector<sys_days> PublishedDays(int span) {
    std::vector<sys_days> published;
    for (int back = span - 1; back >= 0; --back) {
        const sys_days day = Today() - days(back);
        const std::chrono::weekday weekday(day);
        if (weekday != std::chrono::Saturday && weekday != std::chrono::Sunday &&
            day != MissingDay()) {
            published.push_back(day);
        }
    }
    return published;
}

// The bank's days: every calendar day of the last 90 but the one without silver.
std::vector<sys_days> MetalDays(int span) {
    std::vector<sys_days> published;
    for (int back = span - 1; back >= 0; --back) {
        const sys_days day = Today() - days(back);
        if (day != MissingMetalDay()) {
            published.push_back(day);
        }
    }
    return published;
}

// Waits until the gateway has made its first attempt at each publisher,
// which reads the publisher's past days when its history is short.
void AwaitFirstAttempts(const std::string& port) {
    constexpr std::chrono::milliseconds kPoll{20};
    while (testsupport::HttpGet("http://127.0.0.1:" + port + "/status")
               .body.find(R"("lastAttempt":null)") != std::string::npos) {
        std::this_thread::sleep_for(kPoll);
    }
}

// The real quote-server, started with the publishers there; it has kept the
// 90 days once it has made its first attempt at each.
class HistoryCli : public testing::Test {
protected:
    static void SetUpTestSuite() {
        s_cache = std::make_unique<testsupport::TemporaryFolder>();
        s_publisher = std::make_unique<testsupport::StandInPublisher>(
            testsupport::PublisherAnswer{{}, 404, "text/html", "<html>Not here</html>", {}});
        s_publisher->SetHistoryAnswer(testsupport::PublisherAnswer{
            {}, 200, "text/xml", testsupport::HistoryFile(Today(), 90, {MissingDay()}), {}});
        // The same stand-in plays the metals' bank, whose daily file is not there either.
        for (const std::string code : {"XAU", "XAG", "USD"}) {
            const std::vector<sys_days> missing =
                code == "XAG" ? std::vector<sys_days>{MissingMetalDay()} : std::vector<sys_days>{};
            std::string valcode = code;
            std::transform(valcode.begin(), valcode.end(), valcode.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
            s_publisher->SetSiteAnswer(
                valcode,
                testsupport::PublisherAnswer{{},
                                             200,
                                             "application/json",
                                             testsupport::NbuSiteFile(code, Today(), 90, missing),
                                             {}});
        }
        s_server = Start(s_publisher->url(), s_publisher->base());
        AwaitFirstAttempts(s_server.port);
    }
    static void TearDownTestSuite() {
        s_server = {};
        s_publisher.reset();
        s_cache.reset();
    }

    struct Server {
        std::unique_ptr<testsupport::BackgroundProcess> process;
        std::string endpoint;
        std::string port;
    };

    // The central bank's file at publisherUrl, the metals' bank at bankBase.
    static Server Start(const std::string& publisherUrl, const std::string& bankBase,
                        const std::filesystem::path& cache = s_cache->path()) {
        Server server;
        server.process = std::make_unique<testsupport::BackgroundProcess>(std::vector<std::string>{
            QUOTE_SERVER_PATH, "--source", "ecb", "--ecb-url", publisherUrl, "--nbu-url", bankBase,
            "--cache-dir", cache.string()});
        server.port = server.process->ReadLine();
        server.endpoint = "http://127.0.0.1:" + server.port + "/wsMetaInfo/mnPrices.asmx";
        return server;
    }

    static std::string Endpoint() { return s_server.endpoint; }

    static inline std::unique_ptr<testsupport::TemporaryFolder> s_cache;
    static inline std::unique_ptr<testsupport::StandInPublisher> s_publisher;
    static inline Server s_server;
};

// "YYYY-MM-DD<TAB>rate" lines, read back.
std::vector<std::pair<std::string, double>> Lines(const std::string& out) {
    std::vector<std::pair<std::string, double>> lines;
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line)) {
        const std::size_t tab = line.find('\t');
        EXPECT_EQ(tab, 10U) << line;
        lines.emplace_back(line.substr(0, tab), std::stod(line.substr(tab + 1)));
    }
    return lines;
}

class HistoryCliPair : public HistoryCli, public testing::WithParamInterface<PairCase> {};

TEST_P(HistoryCliPair, PrintsEveryPublishedDayOldestFirstWithTheLookupsRate) {
    const PairCase& pair = GetParam();
    const ProcessResult result = RunCli(Endpoint(), {"history", pair.from, pair.to});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const auto lines = Lines(result.out);
    const std::vector<sys_days> published = pair.days(90);
    ASSERT_EQ(lines.size(), published.size()) << result.out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].first, rates::DateText(published[i]));
        EXPECT_NEAR(lines[i].second, pair.rate(published[i]), 1e-9) << lines[i].first;
    }
    // A shorter span counts calendar days back from today, today included.
    const auto week = Lines(RunCli(Endpoint(), {"history", pair.from, pair.to, "--days", "7"}).out);
    EXPECT_EQ(week.size(), pair.days(7).size());
}

INSTANTIATE_TEST_SUITE_P(
    Routes, HistoryCliPair,
    testing::Values(PairCase{"Direct", "EUR", "USD",
                             [](sys_days d) { return Instrument("EUR", "USD", d); }},
                    PairCase{"Inverse", "JPY", "GBP",
                             [](sys_days d) { return Round4(1 / Instrument("GBP", "JPY", d)); }},
                    // No instrument CADSEK: the inverse of USDCAD, then USDSEK.
                    PairCase{"Cross", "CAD", "SEK",
                             [](sys_days d) {
                                 return Round4(Round4(1 / Instrument("USD", "CAD", d)) *
                                               Instrument("USD", "SEK", d));
                             }},
                    // From the metals' bank, every day of the week.
                    PairCase{"Metal", "XAU", "USD", [](sys_days d) { return MetalPrice("XAU", d); },
                             MetalDays}),
    [](const testing::TestParamInfo<PairCase>& param) { return std::string(param.param.name); });

TEST_F(HistoryCli, WritesRatesWithTheDecimalSeparatorAsTheOtherCommandsDo) {
    const ProcessResult result = testsupport::RunProcess(
        {CLI_PATH, "--decimal-separator", ",", "history", "EUR", "USD", "--days", "10"},
        {{"CURRENCY_CONVERTER_ENDPOINT", Endpoint()}, {"LC_ALL", "C"}});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const sys_days last = PublishedDays(10).back();
    char expected[64];
    std::snprintf(expected, sizeof expected, "%s\t%.15g\n", rates::DateText(last).c_str(),
                  Instrument("EUR", "USD", last));
    std::string text = expected;
    std::replace(text.begin(), text.end(), '.', ',');
    EXPECT_TRUE(result.out.ends_with(text)) << result.out;
}

TEST_F(HistoryCli, MissingDayStaysMissingAndConvertsAtTheDayBefore) {
    const ProcessResult history = RunCli(Endpoint(), {"history", "EUR", "GBP"});
    EXPECT_EQ(history.out.find(rates::DateText(MissingDay())), std::string::npos);
    EXPECT_NE(history.out.find(rates::DateText(MissingDay() - days(1))), std::string::npos);
    const ProcessResult converted = RunCli(
        Endpoint(), {"convert", "10", "EUR", "GBP", "--date", rates::DateText(MissingDay())});
    ASSERT_EQ(converted.exitCode, 0) << converted.err;
    EXPECT_EQ(converted.out, rates::ConvertedAmountText(
                                 "10", Instrument("EUR", "GBP", MissingDay() - days(1)), '.') +
                                 "\n");
    EXPECT_NE(converted.err.find(rates::DateText(MissingDay() - days(1))), std::string::npos)
        << converted.err;
}

TEST_F(HistoryCli, ConvertsAtAWeekendDateWithTheFridayBefore) {
    const sys_days saturday = LastBefore(std::chrono::Saturday);
    const sys_days friday = saturday - days(1);
    const ProcessResult result =
        RunCli(Endpoint(), {"convert", "250.5", "USD", "EUR", "--date", rates::DateText(saturday)});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, rates::ConvertedAmountText(
                              "250.5", Round4(1 / Instrument("EUR", "USD", friday)), '.') +
                              "\n");
    EXPECT_NE(result.err.find("converting at those of " + rates::DateText(friday)),
              std::string::npos)
        << result.err;
    // A publication day converts at its own rate, and says nothing of it.
    const ProcessResult own =
        RunCli(Endpoint(), {"convert", "250.5", "USD", "EUR", "--date", rates::DateText(friday)});
    EXPECT_EQ(own.out, result.out);
    EXPECT_EQ(own.err, "");
}

TEST_F(HistoryCli, DateOutsideTheKeptDaysIsAServiceErrorThatNamesThem) {
    const std::vector<sys_days> published = PublishedDays(90);
    const std::string kept =
        "from " + rates::DateText(published.front()) + " to " + rates::DateText(published.back());
    for (const sys_days date :
         {published.front() - days(1), Today() - days(300), Today() + days(1)}) {
        const ProcessResult result =
            RunCli(Endpoint(), {"convert", "1", "EUR", "USD", "--date", rates::DateText(date)});
        EXPECT_EQ(result.exitCode, kExitService) << rates::DateText(date);
        EXPECT_EQ(result.out, "");
        EXPECT_NE(result.err.find(kept), std::string::npos) << result.err;
    }
    const ProcessResult first = RunCli(
        Endpoint(), {"convert", "1", "EUR", "USD", "--date", rates::DateText(published.front())});
    EXPECT_EQ(first.exitCode, 0) << first.err;
}

TEST_F(HistoryCli, MetalConvertsAtItsOwnDayAndADayWithoutPricesAtTheDayBefore) {
    // The bank fixes its prices every day: a Saturday converts at its own.
    const sys_days saturday = LastBefore(std::chrono::Saturday);
    const ProcessResult weekend =
        RunCli(Endpoint(), {"convert", "2", "XAU", "USD", "--date", rates::DateText(saturday)});
    ASSERT_EQ(weekend.exitCode, 0) << weekend.err;
    EXPECT_EQ(weekend.out,
              rates::ConvertedAmountText("2", MetalPrice("XAU", saturday), '.') + "\n");
    EXPECT_EQ(weekend.err, "");
    // Without silver that day the bank's whole day is missing, gold too.
    const sys_days before = MissingMetalDay() - days(1);
    const ProcessResult missing = RunCli(
        Endpoint(), {"convert", "2", "XAU", "USD", "--date", rates::DateText(MissingMetalDay())});
    ASSERT_EQ(missing.exitCode, 0) << missing.err;
    EXPECT_EQ(missing.out, rates::ConvertedAmountText("2", MetalPrice("XAU", before), '.') + "\n");
    EXPECT_NE(missing.err.find("converting at those of " + rates::DateText(before)),
              std::string::npos)
        << missing.err;
}

// A gateway that has never reached the metals' bank has no history of them.
TEST_F(HistoryCli, MetalsWithoutTheBankHaveNoHistory) {
    const testsupport::TemporaryFolder cache;
    const testsupport::ClosedPort gone;
    const Server server =
        Start(s_publisher->url(), "http://127.0.0.1:" + std::to_string(gone.port()), cache.path());
    AwaitFirstAttempts(server.port);
    const ProcessResult history = RunCli(server.endpoint, {"history", "XAU", "USD"});
    EXPECT_EQ(history.exitCode, 0) << history.err;
    EXPECT_EQ(history.out, "");
    const ProcessResult converted = RunCli(server.endpoint, {"convert", "1", "XAU", "USD", "--date",
                                                             rates::DateText(Today() - days(3))});
    EXPECT_EQ(converted.exitCode, kExitService);
    EXPECT_NE(converted.err.find("keeps no history of XAU/USD"), std::string::npos)
        << converted.err;
    // The currencies' history is there all the same.
    EXPECT_EQ(Lines(RunCli(server.endpoint, {"history", "EUR", "USD"}).out).size(),
              PublishedDays(90).size());
}

TEST_F(HistoryCli, RestartWithThePublishersGoneKeepsEveryDay) {
    const std::vector<std::vector<std::string>> asked{{"history", "NZD", "CHF", "--days", "366"},
                                                      {"history", "XAG", "USD", "--days", "366"}};
    std::vector<std::string> before;
    for (const std::vector<std::string>& arguments : asked) {
        before.push_back(RunCli(Endpoint(), arguments).out);
    }
    ASSERT_EQ(Lines(before[0]).size(), PublishedDays(90).size());
    ASSERT_EQ(Lines(before[1]).size(), MetalDays(90).size());
    const testsupport::ClosedPort gone;
    const std::string nowhere = "http://127.0.0.1:" + std::to_string(gone.port());
    const Server restarted = Start(nowhere + "/eurofxref-daily.xml", nowhere);
    for (std::size_t i = 0; i < asked.size(); ++i) {
        const ProcessResult after = RunCli(restarted.endpoint, asked[i]);
        EXPECT_EQ(after.exitCode, 0) << after.err;
        EXPECT_EQ(after.out, before[i]);
    }
}

// Any other quote server answers 404 at /history: it keeps no history.
TEST(HistoryCliForeign, ServerWithoutHistoryIsAServiceError) {
    testsupport::BackgroundProcess simulated({QUOTE_SERVER_PATH});
    const std::string endpoint =
        "http://127.0.0.1:" + simulated.ReadLine() + "/wsMetaInfo/mnPrices.asmx";
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"history", "EUR", "USD"},
          std::vector<std::string>{"convert", "1", "EUR", "USD", "--date", "2026-12-14"}}) {
        const ProcessResult result = RunCli(endpoint, arguments);
        EXPECT_EQ(result.exitCode, kExitService);
        EXPECT_NE(result.err.find("keeps no history"), std::string::npos) << result.err;
    }
}

} // namespace
