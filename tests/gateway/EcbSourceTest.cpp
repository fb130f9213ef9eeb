// The reference rates gateway against a stand-in publisher on loopback: what
// it serves, what it refuses, and that it never makes a client wait.

#include "gateway/EcbSource.h"

#include <algorithm>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "BuildSettings.h"
#include "gateway/QuoteFeed.h"
#include "gateway/QuoteServer.h"
#include "quotes/CreatePriceService.h"
#include "tests/gateway/EcbTestFiles.h"
#include "tests/gateway/StandInPublisher.h"

namespace {

using gateway::EcbSource;
using gateway::EcbSourceOptions;
using gateway::NoRatesError;
using gateway::SourceSlot;
using testsupport::FixtureDailyFile;
using testsupport::FixtureWith;
using testsupport::PublisherAnswer;
using testsupport::StandInPublisher;
using testsupport::TemporaryFolder;
using Behaviour = PublisherAnswer::Behaviour;

constexpr std::int32_t kQuoteClass = 1;
constexpr const char* kFixtureDate = "2026-12-14";

EcbSourceOptions OptionsFor(const std::string& url, const std::filesystem::path& cache,
                            std::ostream* log) {
    EcbSourceOptions options;
    options.url = url;
    options.cacheFolder = cache;
    options.log = log;
    options.clock = [] { return testsupport::FixtureNow(); };
    // Short deadlines, so that a hanging publisher ends its case soon.
    options.limits.connect = std::chrono::seconds(2);
    options.limits.stall = std::chrono::seconds(1);
    options.limits.total = std::chrono::seconds(2);
    return options;
}

PublisherAnswer Serving(std::string body, Behaviour behaviour = Behaviour::Answer) {
    PublisherAnswer answer;
    answer.behaviour = behaviour;
    answer.body = std::move(body);
    return answer;
}

void WriteFile(const std::filesystem::path& file, const std::string& bytes) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
}

std::string ReadFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::filesystem::path CacheFile(const TemporaryFolder& folder) {
    return folder.path() / gateway::RatesCache::kFileName;
}

// The served prices in a comparable form: "" for an empty slot.
std::vector<std::string> Prices(const std::vector<SourceSlot>& slots) {
    std::vector<std::string> prices;
    for (const SourceSlot& slot : slots) {
        std::ostringstream text;
        if (slot) {
            text.precision(17);
            text << slot->MnInstrumentid << ' ' << slot->MnBid << ' ' << slot->MnAsk << ' '
                 << slot->MnHigh << ' ' << slot->MnLow << ' ' << slot->MnClose;
        }
        prices.push_back(text.str());
    }
    return prices;
}

std::vector<std::string> Prices(const std::shared_ptr<const gateway::Snapshot>& snapshot) {
    return Prices(snapshot->slots);
}

std::size_t LineCount(const std::string& text) {
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

std::string WithComment(std::size_t bytes) {
    return FixtureWith("<Cube>", "<!--" + std::string(bytes, 'x') + "--><Cube>");
}

// One answer the gateway must not take, and a word of the reason it gives.
struct RefusedAnswer {
    const char* name;
    std::function<PublisherAnswer(int port)> answer;
    const char* reason;
};

void PrintTo(const RefusedAnswer& refused, std::ostream* out) {
    *out << refused.name;
}

class RefusedAnswerTest : public testing::TestWithParam<RefusedAnswer> {};

TEST_P(RefusedAnswerTest, LeavesTheLastGoodSetAndSaysWhyOnOneLine) {
    TemporaryFolder cache;
    WriteFile(CacheFile(cache), FixtureDailyFile());
    StandInPublisher publisher(PublisherAnswer{});
    publisher.SetAnswer(GetParam().answer(publisher.port()));
    std::ostringstream log;
    EcbSource source(OptionsFor(publisher.url(), cache.path(), &log));
    const std::vector<std::string> before = Prices(source.NextSnapshot(kQuoteClass));
    const std::size_t logged = log.str().size();

    source.FetchOnce();

    EXPECT_EQ(publisher.requestCount(), 1U);
    EXPECT_EQ(source.Date(), kFixtureDate);
    EXPECT_EQ(Prices(source.NextSnapshot(kQuoteClass)), before);
    EXPECT_EQ(ReadFile(CacheFile(cache)), FixtureDailyFile());
    const std::string added = log.str().substr(logged);
    EXPECT_EQ(LineCount(added), 1U) << added;
    EXPECT_NE(added.find(GetParam().reason), std::string::npos) << added;
    EXPECT_NE(added.find(std::string("still serving those of ") + kFixtureDate), std::string::npos)
        << added;
    EXPECT_NE(source.StatusJson().find(GetParam().reason), std::string::npos)
        << source.StatusJson();
}

PublisherAnswer WithStatus(int status, std::string contentType, std::string body) {
    PublisherAnswer answer = Serving(std::move(body));
    answer.status = status;
    answer.contentType = std::move(contentType);
    return answer;
}

INSTANTIATE_TEST_SUITE_P(
    Publisher, RefusedAnswerTest,
    testing::Values(
        RefusedAnswer{"Hang", [](int) { return Serving("", Behaviour::Hang); }, "timed out"},
        RefusedAnswer{"Drop", [](int) { return Serving(FixtureDailyFile(), Behaviour::Drop); },
                      "transfer closed"},
        RefusedAnswer{"NotFound",
                      [](int) { return WithStatus(404, "text/html", "<html>Not Found</html>"); },
                      "HTTP 404"},
        RefusedAnswer{"ServerError", [](int) { return WithStatus(503, "text/plain", "busy"); },
                      "HTTP 503"},
        RefusedAnswer{"RedirectToAnotherHost",
                      [](int port) {
                          PublisherAnswer answer = WithStatus(302, "text/plain", "");
                          answer.location =
                              "http://localhost:" + std::to_string(port) + StandInPublisher::kPath;
                          return answer;
                      },
                      "another host"},
        RefusedAnswer{"HtmlPage",
                      [](int) {
                          return WithStatus(
                              200, "text/html",
                              "<!DOCTYPE html>\n<html><body>Maintenance</body></html>");
                      },
                      "HTML page"},
        RefusedAnswer{"TruncatedFile",
                      [](int) {
                          const std::string file = FixtureDailyFile();
                          return Serving(file.substr(0, file.size() / 2));
                      },
                      "not well-formed XML"},
        RefusedAnswer{"EmptyFile", [](int) { return Serving(""); }, "empty"},
        RefusedAnswer{"OtherXml", [](int) { return Serving("<rates><USD>1.1</USD></rates>"); },
                      "not a reference rates envelope"},
        RefusedAnswer{"DocumentType",
                      [](int) {
                          return Serving(FixtureWith("<gesmes:Envelope",
                                                     "<!DOCTYPE x [<!ENTITY e \"1\">]>"
                                                     "<gesmes:Envelope"));
                      },
                      "Document type declarations are not accepted"},
        RefusedAnswer{"OlderDay",
                      [](int) { return Serving(FixtureWith(kFixtureDate, "2026-12-11")); },
                      "older than the rates served (2026-12-14)"},
        RefusedAnswer{"FutureDay",
                      [](int) { return Serving(FixtureWith(kFixtureDate, "2026-12-21")); },
                      "in the future"},
        RefusedAnswer{"InvalidDay",
                      [](int) { return Serving(FixtureWith(kFixtureDate, "2026-02-30")); },
                      "no valid date"},
        RefusedAnswer{"DuplicateCurrency",
                      [](int) {
                          return Serving(FixtureWith("<Cube currency='JPY'",
                                                     "<Cube currency='USD' rate='1.0701'/>"
                                                     "<Cube currency='JPY'"));
                      },
                      "USD is listed twice"},
        RefusedAnswer{"NoCurrencies",
                      [](int) {
                          const std::string file = FixtureDailyFile();
                          const std::size_t first = file.find("<Cube currency=");
                          const std::size_t end = file.rfind("/>") + 2;
                          return Serving(std::string(file).erase(first, end - first));
                      },
                      "holds no rates"},
        RefusedAnswer{"ZeroRate",
                      [](int) { return Serving(FixtureWith("rate='0.84215'", "rate='0'")); },
                      "rate of GBP is not a positive number"},
        RefusedAnswer{"NegativeRate",
                      [](int) { return Serving(FixtureWith("rate='0.84215'", "rate='-0.84215'")); },
                      "rate of GBP is not a positive number"},
        RefusedAnswer{"WordRate",
                      [](int) { return Serving(FixtureWith("rate='0.84215'", "rate='n/a'")); },
                      "rate of GBP is not a positive number"},
        RefusedAnswer{"InfiniteRate",
                      [](int) { return Serving(FixtureWith("rate='0.84215'", "rate='inf'")); },
                      "rate of GBP is not a positive number"},
        RefusedAnswer{"OverflowingRate",
                      [](int) {
                          return Serving(FixtureWith("rate='0.84215'",
                                                     "rate='" + std::string(400, '9') + "'"));
                      },
                      "rate of GBP is not a positive number"},
        RefusedAnswer{"MissingRate", [](int) { return Serving(FixtureWith("rate='0.84215'", "")); },
                      "rate of GBP is not a positive number"},
        RefusedAnswer{"PastTheSizeCap", [](int) { return Serving(WithComment(70 * 1024)); },
                      "larger than 65536 bytes"}),
    [](const testing::TestParamInfo<RefusedAnswer>& caseInfo) { return caseInfo.param.name; });

TEST(EcbSource, FirstGoodFetchIsServedCachedAndLogged) {
    TemporaryFolder folder;
    const std::filesystem::path cache = folder.path() / "not-yet-made";
    StandInPublisher publisher(Serving(FixtureDailyFile()));
    std::ostringstream log;
    EcbSource source(OptionsFor(publisher.url(), cache, &log));
    EXPECT_EQ(source.StatusJson(),
              R"({"sources":[{"source":"ecb","date":null,"lastAttempt":null,"outcome":null,)"
              R"("outOfDate":false,"nextAttempt":"2026-12-15T12:00:00Z"}]})");
    EXPECT_THROW(source.NextSnapshot(kQuoteClass), NoRatesError);

    source.FetchOnce();

    EXPECT_EQ(source.Date(), kFixtureDate);
    const std::vector<SourceSlot> slots = source.NextSnapshot(kQuoteClass)->slots;
    ASSERT_EQ(slots.size(), gateway::QuoteFeed::InstrumentIds().size());
    ASSERT_TRUE(slots.front());
    EXPECT_EQ(slots.front()->MnInstrumentid, "EURUSD");
    EXPECT_EQ(slots.front()->MnBid, 1.0632);
    EXPECT_TRUE(source.NextSnapshot(2)->slots.empty());
    EXPECT_EQ(ReadFile(cache / gateway::RatesCache::kFileName), FixtureDailyFile());
    EXPECT_NE(log.str().find("serving the reference rates of 2026-12-14\n"), std::string::npos)
        << log.str();
    EXPECT_EQ(source.StatusJson(), R"({"sources":[{"source":"ecb","date":"2026-12-14",)"
                                   R"("lastAttempt":"2026-12-15T12:00:00Z","outcome":"ok",)"
                                   R"("outOfDate":false,"nextAttempt":"2026-12-15T15:00:00Z"}]})");
}

TEST(EcbSource, NewerDayReplacesTheSetTheCacheAndIsLoggedOnce) {
    TemporaryFolder cache;
    WriteFile(CacheFile(cache), FixtureDailyFile());
    std::string newer = FixtureWith("rate='1.0632'", "rate='1.0701'");
    newer.replace(newer.find(kFixtureDate), std::string_view(kFixtureDate).size(), "2026-12-15");
    StandInPublisher publisher(Serving(newer));
    std::ostringstream log;
    EcbSource source(OptionsFor(publisher.url(), cache.path(), &log));
    const std::size_t logged = log.str().size();

    source.FetchOnce();
    source.FetchOnce();

    EXPECT_EQ(source.Date(), "2026-12-15");
    EXPECT_EQ(source.NextSnapshot(kQuoteClass)->slots.front()->MnBid, 1.0701);
    EXPECT_EQ(ReadFile(CacheFile(cache)), newer);
    EXPECT_EQ(log.str().substr(logged),
              "quote-server: serving the reference rates of 2026-12-15\n");
}

// The rates served never go back in time, whatever came before: a file of
// an earlier day, fetched after a later one, is refused, and neither served
// nor cached.
TEST(EcbSource, EarlierDayAfterALaterFetchIsRefused) {
    TemporaryFolder cache;
    std::string later = FixtureWith("rate='1.0632'", "rate='1.0701'");
    later.replace(later.find(kFixtureDate), std::string_view(kFixtureDate).size(), "2026-12-15");
    StandInPublisher publisher(Serving(later));
    std::ostringstream log;
    EcbSource source(OptionsFor(publisher.url(), cache.path(), &log));
    source.FetchOnce();
    ASSERT_EQ(source.Date(), "2026-12-15");
    const std::vector<std::string> served = Prices(source.NextSnapshot(kQuoteClass));

    publisher.SetAnswer(Serving(FixtureDailyFile()));
    source.FetchOnce();

    EXPECT_EQ(publisher.requestCount(), 2U);
    EXPECT_EQ(source.Date(), "2026-12-15");
    EXPECT_EQ(Prices(source.NextSnapshot(kQuoteClass)), served);
    EXPECT_EQ(ReadFile(CacheFile(cache)), later);
    EXPECT_NE(log.str().find("older than the rates served (2026-12-15)"), std::string::npos)
        << log.str();
}

class ZeroRateInTheCache : public testing::TestWithParam<const char*> {};

// A cached file is checked as a fetched one: a zero rate, which every cross
// rate of its currency would divide by, keeps the whole file from being
// served at start-up, in any spelling of zero.
TEST_P(ZeroRateInTheCache, IsNotServedAtStartUp) {
    TemporaryFolder cache;
    WriteFile(CacheFile(cache),
              FixtureWith("rate='0.84215'", std::string("rate='") + GetParam() + "'"));
    std::ostringstream log;
    EcbSource source(OptionsFor("http://127.0.0.1:1/unused", cache.path(), &log));
    EXPECT_EQ(source.Date(), std::nullopt);
    EXPECT_THROW(source.NextSnapshot(kQuoteClass), NoRatesError);
    EXPECT_NE(log.str().find("are not used: the rate of GBP is not a positive number"),
              std::string::npos)
        << log.str();
}

INSTANTIATE_TEST_SUITE_P(Spellings, ZeroRateInTheCache, testing::Values("0", "0.0", "000.0000"));

TEST(EcbSource, SlowAnswerWithinTheDeadlinesIsTaken) {
    TemporaryFolder cache;
    StandInPublisher publisher(Serving(FixtureDailyFile(), Behaviour::Drip));
    EcbSource source(OptionsFor(publisher.url(), cache.path(), nullptr));
    source.FetchOnce();
    EXPECT_EQ(source.Date(), kFixtureDate);
}

TEST(EcbSource, MissingCurrencyEmptiesOnlyItsInstruments) {
    TemporaryFolder cache;
    StandInPublisher publisher(Serving(FixtureWith("<Cube currency='GBP' rate='0.84215'/>", "")));
    EcbSource source(OptionsFor(publisher.url(), cache.path(), nullptr));
    source.FetchOnce();
    const std::vector<SourceSlot> slots = source.NextSnapshot(kQuoteClass)->slots;
    const std::vector<std::string>& ids = gateway::QuoteFeed::InstrumentIds();
    ASSERT_EQ(slots.size(), ids.size());
    for (std::size_t i = 0; i < ids.size(); ++i) {
        const bool expectEmpty = ids[i].find("GBP") != std::string::npos ||
                                 ids[i].starts_with("XAU") || ids[i].starts_with("XAG");
        EXPECT_EQ(!slots[i], expectEmpty) << ids[i];
    }
}

TEST(EcbSource, RestartServesTheCacheAtOnceWithThePublisherGone) {
    TemporaryFolder cache;
    std::string url;
    std::vector<std::string> served;
    {
        StandInPublisher publisher(Serving(FixtureDailyFile()));
        url = publisher.url();
        EcbSource source(OptionsFor(url, cache.path(), nullptr));
        source.FetchOnce();
        served = Prices(source.NextSnapshot(kQuoteClass));
    }
    std::ostringstream log;
    EcbSource restarted(OptionsFor(url, cache.path(), &log));
    EXPECT_EQ(restarted.Date(), kFixtureDate);
    EXPECT_EQ(Prices(restarted.NextSnapshot(kQuoteClass)), served);

    restarted.FetchOnce();

    EXPECT_EQ(Prices(restarted.NextSnapshot(kQuoteClass)), served);
    EXPECT_NE(log.str().find("still serving those of 2026-12-14"), std::string::npos) << log.str();
}

TEST(EcbSource, UnreadableCacheIsToldAndServesNothingUntilAGoodFetch) {
    TemporaryFolder cache;
    WriteFile(CacheFile(cache), "garbage");
    StandInPublisher publisher(Serving(FixtureDailyFile()));
    std::ostringstream log;
    EcbSource source(OptionsFor(publisher.url(), cache.path(), &log));
    EXPECT_EQ(LineCount(log.str()), 1U);
    EXPECT_NE(log.str().find("are not used: the file is not well-formed XML"), std::string::npos)
        << log.str();
    EXPECT_THROW(source.NextSnapshot(kQuoteClass), NoRatesError);
    source.FetchOnce();
    EXPECT_EQ(source.Date(), kFixtureDate);
    EXPECT_EQ(ReadFile(CacheFile(cache)), FixtureDailyFile());
}

// A quote server on loopback over a gateway, for the real client.
class GatewayServer {
public:
    explicit GatewayServer(std::unique_ptr<EcbSource> source)
        : m_server(std::move(source), product::kServiceNamespace) {
        m_port = m_server.Start("127.0.0.1", 0);
    }
    std::string url() const { return m_server.endpointUrl(); }

private:
    gateway::QuoteServer m_server;
    int m_port = 0;
};

// The fetch thread on a clock that runs from the fixture's time, with
// pauses short enough that the test does not wait for them.
TEST(EcbSource, FetchThreadAsksAtStartAndAgainAfterEachFailure) {
    TemporaryFolder cache;
    StandInPublisher publisher(WithStatus(503, "text/plain", "busy"));
    auto options = OptionsFor(publisher.url(), cache.path(), nullptr);
    const auto started = std::chrono::steady_clock::now();
    options.clock = [started] {
        return testsupport::FixtureNow() + std::chrono::duration_cast<gateway::WallClock::duration>(
                                               std::chrono::steady_clock::now() - started);
    };
    options.schedule.minInterval = std::chrono::seconds(0);
    options.schedule.retry = std::chrono::seconds(0);
    EcbSource source(std::move(options));
    source.StartFetching();

    publisher.AwaitRequests(3);
    publisher.SetAnswer(Serving(FixtureDailyFile()));
    // A request after the switch gets the file; the set follows its answer.
    publisher.AwaitRequests(publisher.requestCount() + 1);
    while (!source.Date()) {
        std::this_thread::yield();
    }
    EXPECT_EQ(source.Date(), kFixtureDate);
}

TEST(EcbSource, ClientsAreAnsweredAtOnceWhileThePublisherHangs) {
    TemporaryFolder cache;
    WriteFile(CacheFile(cache), FixtureDailyFile());
    StandInPublisher publisher(Serving("", Behaviour::Hang));
    auto options = OptionsFor(publisher.url(), cache.path(), nullptr);
    // Long enough that the fetch is still hanging when the client is answered.
    options.limits.stall = std::chrono::seconds(600);
    options.limits.total = std::chrono::seconds(600);
    auto source = std::make_unique<EcbSource>(std::move(options));
    EcbSource& gateway = *source;
    gateway.StartFetching();
    publisher.AwaitRequests(1);
    GatewayServer server(std::move(source));

    const auto client = quotes::CreatePriceService(false, server.url());
    const quotes::ArrayOfMnQuote quotes = client->MnGetQuotes(kQuoteClass);

    ASSERT_EQ(quotes.size(), gateway::QuoteFeed::InstrumentIds().size());
    ASSERT_TRUE(quotes.front());
    EXPECT_EQ(quotes.front()->MnBid, 1.0632);
    // The attempt had not ended: the answer did not wait for it.
    EXPECT_EQ(gateway.StatusJson(),
              R"({"sources":[{"source":"ecb","date":"2026-12-14","lastAttempt":null,)"
              R"("outcome":null,"outOfDate":false,"nextAttempt":"2026-12-15T12:00:00Z"}]})");
}

TEST(EcbSource, WithNoRatesAtAllTheClientGetsAFaultWithTheReason) {
    TemporaryFolder cache;
    StandInPublisher publisher(WithStatus(404, "text/plain", "gone"));
    auto source = std::make_unique<EcbSource>(OptionsFor(publisher.url(), cache.path(), nullptr));
    source->FetchOnce();
    EXPECT_EQ(source->StatusJson(), R"({"sources":[{"source":"ecb","date":null,)"
                                    R"("lastAttempt":"2026-12-15T12:00:00Z",)"
                                    R"("outcome":"the publisher answered HTTP 404",)"
                                    R"("outOfDate":false,"nextAttempt":"2026-12-15T12:05:00Z"}]})");
    GatewayServer server(std::move(source));

    const auto client = quotes::CreatePriceService(false, server.url());
    try {
        client->MnGetQuotes(kQuoteClass);
        ADD_FAILURE() << "a quote came without any rates";
    } catch (const std::exception& error) {
        EXPECT_NE(std::string(error.what()).find("No reference rates are available yet"),
                  std::string::npos)
            << error.what();
    }
}

} // namespace
