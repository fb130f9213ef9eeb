// The reference rates gateway against a stand-in publisher on loopback: what
// it serves, what it refuses, and that it never makes a client wait.

#include "gateway/EcbSource.h"

#include <algorithm>
#include <atomic>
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
#include "tests/support/CollectedLog.h"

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

// The class for which the source has prices; the first-fetch test below asks for class 2 and gets
// a snapshot without slots.
constexpr std::int32_t kQuoteClass = 1;
// This must be the date written in the fixture file: the tests search for it to change the day,
// and also expect it back from Date(). It is one day before the fixture's clock.
constexpr const char* kFixtureDate = "2026-12-14";

// Builds the options shared by the tests; a test that needs another clock or deadline changes the
// returned copy before it makes its source. The log may be null. It is passed as a bare pointer,
// so each test declares its log before the source, which then goes first.
EcbSourceOptions OptionsFor(const std::string& url, const std::filesystem::path& cache,
                            gateway::LogSink* log) {
    EcbSourceOptions options;
    options.url = url;
    options.cacheFolder = cache;
    options.log = log;
    // The wall clock stands at 2026-12-15T12:00:00Z, which is why the status texts below can be
    // compared whole, with their times.
    options.clock = [] { return testsupport::FixtureNow(); };
    // Still, like the wall clock, so that the status's next attempt is exact.
    options.steadyClock = [] { return gateway::SteadyClock::time_point(); };
    // Short deadlines, so that a hanging publisher ends its case soon.
    options.limits.connect = std::chrono::seconds(2);
    options.limits.stall = std::chrono::seconds(1);
    options.limits.total = std::chrono::seconds(2);
    return options;
}

// Only the behaviour and the body are set here; the status and the other fields keep the defaults
// of PublisherAnswer.
PublisherAnswer Serving(std::string body, Behaviour behaviour = Behaviour::Answer) {
    PublisherAnswer answer;
    answer.behaviour = behaviour;
    answer.body = std::move(body);
    return answer;
}

// Missing parent folders are made first. The stream is a temporary, so the file is flushed and
// closed by the end of the statement, before a source is built that reads it. Binary mode keeps
// the bytes as given, for the comparisons with ReadFile.
void WriteFile(const std::filesystem::path& file, const std::string& bytes) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
}

// A file that does not exist reads as an empty string, not as an error. LostCurrenciesTest uses
// this to check that nothing was cached.
std::string ReadFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The source reads this file when it is constructed and writes it after taking a set, so a test
// puts a set in hand by filling it beforehand.
std::filesystem::path CacheFile(const TemporaryFolder& folder) {
    return folder.path() / gateway::RatesCache::kFileName;
}

// The served prices in a comparable form: "" for an empty slot.
std::vector<std::string> Prices(const std::vector<SourceSlot>& slots) {
    // One text is added per slot, empty or not, so positions still match the instrument list and a
    // slot that becomes empty shows up as a difference.
    std::vector<std::string> prices;
    for (const SourceSlot& slot : slots) {
        std::ostringstream text;
        if (slot) {
            // Seventeen significant digits tell any two different doubles apart, so equal texts
            // mean exactly equal prices.
            text.precision(17);
            text << slot->MnInstrumentid << ' ' << slot->MnBid << ' ' << slot->MnAsk << ' '
                 << slot->MnHigh << ' ' << slot->MnLow << ' ' << slot->MnClose;
        }
        prices.push_back(text.str());
    }
    return prices;
}

// The result holds texts of its own, so it can be kept and compared after the snapshot is gone or
// the source has moved to another set.
std::vector<std::string> Prices(const std::shared_ptr<const gateway::Snapshot>& snapshot) {
    return Prices(snapshot->slots);
}

// Counts line ends, so a last line without one is not counted.
std::size_t LineCount(const std::string& text) {
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

// Pads the fixture with an XML comment, which leaves it well-formed and its rates unchanged, so
// that size is the only thing wrong with it.
std::string WithComment(std::size_t bytes) {
    return FixtureWith("<Cube>", "<!--" + std::string(bytes, 'x') + "--><Cube>");
}

// The fixture with only its first count currencies.
std::string OnlyCurrencies(std::size_t count) {
    std::string file = FixtureDailyFile();
    std::size_t at = 0;
    // The loop runs once more than count, so that it ends on the first entry to drop. With a count
    // of 1 the first pass finds the first currency and the second pass the second one. Searching
    // from at + 1 steps past the entry just found.
    for (std::size_t i = 0; i <= count; ++i) {
        at = file.find("<Cube currency=", at + 1);
    }
    // When count is the number of currencies in the file, the last search finds nothing and the
    // file stays whole.
    if (at != std::string::npos) {
        // The cut runs through the end of the last entry, the 2 being the length of "/>", so the
        // enclosing elements keep their closing tags and the file stays well-formed.
        file.erase(at, file.rfind("/>") + 2 - at);
    }
    return file;
}

// The fixture one day later, so that it renews the set of the fixture.
std::string NextDay(std::string file) {
    // Only the first occurrence of the date is changed. It must be there: replace throws
    // std::out_of_range when find gives npos. Both dates have the same length, so the size of the
    // file does not change.
    file.replace(file.find(kFixtureDate), std::string_view(kFixtureDate).size(), "2026-12-15");
    return file;
}

// One answer the gateway must not take, and a word of the reason it gives.
struct RefusedAnswer {
    // Becomes part of the test's name, so it must be unique in the list and made of letters and
    // digits.
    const char* name;
    // A function rather than a ready answer, because the redirect case needs the publisher's port,
    // which is known only once the publisher exists.
    std::function<PublisherAnswer(int port)> answer;
    // Searched for in the log and in the status JSON alike, so it should hold no character that
    // JSON would escape, such as a double quote.
    const char* reason;
};

// GoogleTest finds this through the namespace of the type and uses it to print the parameter;
// without it a failing case would be shown as raw bytes.
void PrintTo(const RefusedAnswer& refused, std::ostream* out) {
    *out << refused.name;
}

class RefusedAnswerTest : public testing::TestWithParam<RefusedAnswer> {};

TEST_P(RefusedAnswerTest, LeavesTheLastGoodSetAndSaysWhyOnOneLine) {
    TemporaryFolder cache;
    // Written before the source exists, since the cache is read at construction. This is the last
    // good set that the refusals must leave in place, and the one that dates, currencies and rates
    // are compared with.
    WriteFile(CacheFile(cache), FixtureDailyFile());
    // The publisher starts with a blank answer, because the real one may depend on its port; it is
    // set before anything is fetched.
    StandInPublisher publisher(PublisherAnswer{});
    publisher.SetAnswer(GetParam().answer(publisher.port()));
    testsupport::CollectedLog log;
    EcbSource source(OptionsFor(publisher.url(), cache.path(), &log));
    const std::vector<std::string> before = Prices(source.NextSnapshot(kQuoteClass));
    // Marks the end of what was logged at start-up, so that only lines from the fetch are counted
    // below.
    const std::size_t logged = log.str().size();

    source.FetchOnce();

    // One request per fetch: a refusal is not retried at once, and a redirect to another host is
    // not followed.
    EXPECT_EQ(publisher.requestCount(), 1U);
    EXPECT_EQ(source.Date(), kFixtureDate);
    EXPECT_EQ(Prices(source.NextSnapshot(kQuoteClass)), before);
    // The refused bytes must not reach the cache either, or a restart would meet them.
    EXPECT_EQ(ReadFile(CacheFile(cache)), FixtureDailyFile());
    const std::string added = log.str().substr(logged);
    // The reason must fit on one line even when the body it describes, such as the HTML page, has
    // several.
    EXPECT_EQ(LineCount(added), 1U) << added;
    EXPECT_NE(added.find(GetParam().reason), std::string::npos) << added;
    EXPECT_NE(added.find(std::string("still serving those of ") + kFixtureDate), std::string::npos)
        << added;
    EXPECT_NE(source.StatusJson().find(GetParam().reason), std::string::npos)
        << source.StatusJson();
}

// Sets the status and content type on top of Serving(), for answers that are not a plain good
// file.
PublisherAnswer WithStatus(int status, std::string contentType, std::string body) {
    PublisherAnswer answer = Serving(std::move(body));
    answer.status = status;
    answer.contentType = std::move(contentType);
    return answer;
}

// The cases run against the fixture as the set in hand. Several sit just past a limit: three times
// 0.84215 is 2.52645, so 2.53 is too far up, and three times 0.28 is 0.84, so 0.28 is too far
// down. Keeping 1 of 30 currencies loses 29. The dates lie on both sides of what is allowed, from
// the 14th, already served, to the 15th, today.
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
                          // The port and path are the publisher's own and the difference is in the
                          // host name, so a gateway that followed the redirect could reach the
                          // same publisher and raise the request count above 1.
                          PublisherAnswer answer = WithStatus(302, "text/plain", "");
                          answer.location =
                              "http://localhost:" + std::to_string(port) + StandInPublisher::kPath;
                          return answer;
                      },
                      "another host"},
        RefusedAnswer{"HtmlPage",
                      [](int) {
                          // The status is 200, so the answer can be refused only for what it
                          // carries.
                          return WithStatus(
                              200, "text/html",
                              "<!DOCTYPE html>\n<html><body>Maintenance</body></html>");
                      },
                      "HTML page"},
        RefusedAnswer{"TruncatedFile",
                      [](int) {
                          // Unlike the Drop case, the publisher sends all it means to send, so the
                          // transfer succeeds and it is the XML parser that notices the missing
                          // half.
                          const std::string file = FixtureDailyFile();
                          return Serving(file.substr(0, file.size() / 2));
                      },
                      "not well-formed XML"},
        RefusedAnswer{"EmptyFile", [](int) { return Serving(""); }, "empty"},
        RefusedAnswer{"OtherXml", [](int) { return Serving("<rates><USD>1.1</USD></rates>"); },
                      "not a reference rates envelope"},
        RefusedAnswer{"DocumentType",
                      [](int) {
                          // The entity is declared but not used anywhere: the declaration alone is
                          // enough for the refusal.
                          return Serving(FixtureWith("<gesmes:Envelope",
                                                     "<!DOCTYPE x [<!ENTITY e \"1\">]>"
                                                     "<gesmes:Envelope"));
                      },
                      "Document type declarations are not accepted"},
        RefusedAnswer{"OlderDay",
                      [](int) { return Serving(FixtureWith(kFixtureDate, "2026-12-11")); },
                      "older than the rates served (2026-12-14)"},
        // The fixture's clock is 2026-12-15 at noon (UTC): a set of the next
        // day cannot have been published yet.
        RefusedAnswer{"Tomorrow",
                      [](int) { return Serving(FixtureWith(kFixtureDate, "2026-12-16")); },
                      "dated 2026-12-16, in the future (today is 2026-12-15)"},
        RefusedAnswer{"NextWeek",
                      [](int) { return Serving(FixtureWith(kFixtureDate, "2026-12-21")); },
                      "in the future"},
        RefusedAnswer{"LosesMostCurrencies", [](int) { return Serving(OnlyCurrencies(1)); },
                      "lacks 29 of the 30 currencies of the rates served"},
        RefusedAnswer{"TinyRate",
                      [](int) {
                          // This rate is above zero, so it passes the check for a positive number
                          // and is caught by the range check instead.
                          return Serving(
                              FixtureWith("rate='0.84215'", "rate='0.0000000000000000000001'"));
                      },
                      "rate of GBP (1e-22) is outside 1e-06 to 1e+07"},
        RefusedAnswer{
            "HugeRate",
            [](int) { return Serving(FixtureWith("rate='17021.35'", "rate='17021350'")); },
            "rate of IDR (1.70214e+07) is outside"},
        RefusedAnswer{"TripledRate",
                      [](int) { return Serving(FixtureWith("rate='0.84215'", "rate='2.53'")); },
                      "rate of GBP moved from 0.84215 to 2.53, more than a factor of 3"},
        RefusedAnswer{"ThirdOfTheRate",
                      [](int) { return Serving(FixtureWith("rate='0.84215'", "rate='0.28'")); },
                      "rate of GBP moved from 0.84215 to 0.28"},
        RefusedAnswer{"InvalidDay",
                      [](int) { return Serving(FixtureWith(kFixtureDate, "2026-02-30")); },
                      "no valid date"},
        RefusedAnswer{"DuplicateCurrency",
                      [](int) {
                          // The fixture already lists USD, at 1.0632. The second entry has another
                          // rate, and the file is refused rather than one of the two being chosen.
                          return Serving(FixtureWith("<Cube currency='JPY'",
                                                     "<Cube currency='USD' rate='1.0701'/>"
                                                     "<Cube currency='JPY'"));
                      },
                      "USD is listed twice"},
        RefusedAnswer{"NoCurrencies",
                      [](int) {
                          // Cuts from the first currency entry through the end of the last one,
                          // which leaves a proper envelope with a date but no rates.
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
                          // Four hundred nines come to about 1e400, beyond the largest double of
                          // about 1.8e308, so the text looks like a number but has no finite
                          // value.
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
    // The folder does not exist yet, so caching the first set also shows that the source creates
    // it.
    const std::filesystem::path cache = folder.path() / "not-yet-made";
    StandInPublisher publisher(Serving(FixtureDailyFile()));
    testsupport::CollectedLog log;
    EcbSource source(OptionsFor(publisher.url(), cache, &log));
    // Before any attempt the date, the time of the last attempt and the outcome are null, and the
    // next attempt is due at the present time of the clock.
    EXPECT_EQ(source.StatusJson(),
              R"({"sources":[{"source":"ecb","date":null,"lastAttempt":null,"outcome":null,)"
              R"("outOfDate":false,"nextAttempt":"2026-12-15T12:00:00Z"}]})");
    // Having no rates is an error, unlike a class without quotes, which gives an empty snapshot
    // further down.
    EXPECT_THROW(source.NextSnapshot(kQuoteClass), NoRatesError);

    source.FetchOnce();

    EXPECT_EQ(source.Date(), kFixtureDate);
    // The slots are copied, because the snapshot pointer returned here is a temporary.
    const std::vector<SourceSlot> slots = source.NextSnapshot(kQuoteClass)->slots;
    ASSERT_EQ(slots.size(), gateway::QuoteFeed::InstrumentIds().size());
    ASSERT_TRUE(slots.front());
    EXPECT_EQ(slots.front()->MnInstrumentid, "EURUSD");
    // Compared exactly: the euro's own pair carries the published dollar rate through unchanged.
    EXPECT_EQ(slots.front()->MnBid, 1.0632);
    EXPECT_TRUE(source.NextSnapshot(2)->slots.empty());
    EXPECT_EQ(ReadFile(cache / gateway::RatesCache::kFileName), FixtureDailyFile());
    EXPECT_NE(log.str().find("serving the reference rates of 2026-12-14\n"), std::string::npos)
        << log.str();
    // After a good fetch the next attempt is at 15:00 UTC, which is 16:00 in Berlin, when the next
    // set is due. A failed fetch is tried again much sooner, as the last test shows.
    EXPECT_EQ(source.StatusJson(), R"({"sources":[{"source":"ecb","date":"2026-12-14",)"
                                   R"("lastAttempt":"2026-12-15T12:00:00Z","outcome":"ok",)"
                                   R"("outOfDate":false,"nextAttempt":"2026-12-15T15:00:00Z"}]})");
}

TEST(EcbSource, NewerDayReplacesTheSetTheCacheAndIsLoggedOnce) {
    TemporaryFolder cache;
    WriteFile(CacheFile(cache), FixtureDailyFile());
    // Both the rate and the date change, so the checks can tell that the new prices are served and
    // not just the new date.
    std::string newer = FixtureWith("rate='1.0632'", "rate='1.0701'");
    newer.replace(newer.find(kFixtureDate), std::string_view(kFixtureDate).size(), "2026-12-15");
    StandInPublisher publisher(Serving(newer));
    testsupport::CollectedLog log;
    EcbSource source(OptionsFor(publisher.url(), cache.path(), &log));
    const std::size_t logged = log.str().size();

    source.FetchOnce();
    // The second fetch brings the same file again. It is no failure, and it adds no line to the
    // log, which is compared whole below.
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
    testsupport::CollectedLog log;
    EcbSource source(OptionsFor(publisher.url(), cache.path(), &log));
    // The cache is empty here, so the later day comes from a fetch alone; the refusal below does
    // not depend on a set read at start-up.
    source.FetchOnce();
    ASSERT_EQ(source.Date(), "2026-12-15");
    const std::vector<std::string> served = Prices(source.NextSnapshot(kQuoteClass));

    publisher.SetAnswer(Serving(FixtureDailyFile()));
    source.FetchOnce();

    EXPECT_EQ(publisher.requestCount(), 2U);
    EXPECT_EQ(source.Date(), "2026-12-15");
    EXPECT_EQ(Prices(source.NextSnapshot(kQuoteClass)), served);
    // The cache must keep the later file too, or a restart would take the rates back a day.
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
    // The rest of the file is the good fixture, so the zero rate is the one reason to turn it
    // down.
    WriteFile(CacheFile(cache),
              FixtureWith("rate='0.84215'", std::string("rate='") + GetParam() + "'"));
    testsupport::CollectedLog log;
    // The address is not asked in this test, which never fetches: the cache is read and judged in
    // the constructor.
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
    // The publisher sends a good file slowly but within the limits set in OptionsFor, the
    // counterpart of the Hang case above.
    StandInPublisher publisher(Serving(FixtureDailyFile(), Behaviour::Drip));
    EcbSource source(OptionsFor(publisher.url(), cache.path(), nullptr));
    source.FetchOnce();
    EXPECT_EQ(source.Date(), kFixtureDate);
}

TEST(EcbSource, MissingCurrencyEmptiesOnlyItsInstruments) {
    TemporaryFolder cache;
    // There is no cached set, so there is no earlier pound rate to fall back on; with one in hand
    // the rate would be kept, as a later test shows.
    StandInPublisher publisher(Serving(FixtureWith("<Cube currency='GBP' rate='0.84215'/>", "")));
    EcbSource source(OptionsFor(publisher.url(), cache.path(), nullptr));
    source.FetchOnce();
    const std::vector<SourceSlot> slots = source.NextSnapshot(kQuoteClass)->slots;
    const std::vector<std::string>& ids = gateway::QuoteFeed::InstrumentIds();
    ASSERT_EQ(slots.size(), ids.size());
    for (std::size_t i = 0; i < ids.size(); ++i) {
        // The gold and silver instruments are empty whether or not the pound is there, since these
        // rates do not price metals. An instrument counts as a pound one when GBP stands on either
        // side of the pair.
        const bool expectEmpty = ids[i].find("GBP") != std::string::npos ||
                                 ids[i].starts_with("XAU") || ids[i].starts_with("XAG");
        // Checks both directions: the slots that need the pound are empty and the others are still
        // filled.
        EXPECT_EQ(!slots[i], expectEmpty) << ids[i];
    }
}

TEST(EcbSource, RestartServesTheCacheAtOnceWithThePublisherGone) {
    TemporaryFolder cache;
    std::string url;
    std::vector<std::string> served;
    {
        // The inner block ends the publisher and the first source before the restart, so that only
        // the URL, the cached file and the expected prices are carried over.
        StandInPublisher publisher(Serving(FixtureDailyFile()));
        url = publisher.url();
        EcbSource source(OptionsFor(url, cache.path(), nullptr));
        source.FetchOnce();
        served = Prices(source.NextSnapshot(kQuoteClass));
    }
    testsupport::CollectedLog log;
    EcbSource restarted(OptionsFor(url, cache.path(), &log));
    EXPECT_EQ(restarted.Date(), kFixtureDate);
    EXPECT_EQ(Prices(restarted.NextSnapshot(kQuoteClass)), served);

    // The fetch fails because nobody serves the URL any more; the cached set must outlast that as
    // well.
    restarted.FetchOnce();

    EXPECT_EQ(Prices(restarted.NextSnapshot(kQuoteClass)), served);
    EXPECT_NE(log.str().find("still serving those of 2026-12-14"), std::string::npos) << log.str();
}

TEST(EcbSource, UnreadableCacheIsToldAndServesNothingUntilAGoodFetch) {
    TemporaryFolder cache;
    WriteFile(CacheFile(cache), "garbage");
    StandInPublisher publisher(Serving(FixtureDailyFile()));
    testsupport::CollectedLog log;
    EcbSource source(OptionsFor(publisher.url(), cache.path(), &log));
    // The constructor logs exactly one line about the bad file and does not throw, so the gateway
    // still starts.
    EXPECT_EQ(LineCount(log.str()), 1U);
    EXPECT_NE(log.str().find("are not used: the file is not well-formed XML"), std::string::npos)
        << log.str();
    EXPECT_THROW(source.NextSnapshot(kQuoteClass), NoRatesError);
    source.FetchOnce();
    EXPECT_EQ(source.Date(), kFixtureDate);
    // The good set replaces the unusable file, so the next start finds rates.
    EXPECT_EQ(ReadFile(CacheFile(cache)), FixtureDailyFile());
}

// A set that lacks a currency of the set served keeps that currency's last
// rate, and says of which day it is; the next set that has it again brings
// it up to date.
TEST(EcbSource, CurrencyMissingFromANewerSetKeepsItsLastRateAndDate) {
    TemporaryFolder cache;
    WriteFile(CacheFile(cache), FixtureDailyFile());
    // Dated a day later than the cached set, so that it is taken as a newer one and only the pound
    // is missing from it.
    const std::string withoutGbp =
        NextDay(FixtureWith("<Cube currency='GBP' rate='0.84215'/>", ""));
    StandInPublisher publisher(Serving(withoutGbp));
    testsupport::CollectedLog log;
    EcbSource source(OptionsFor(publisher.url(), cache.path(), &log));
    // Copied before the fetch, as the pound's price is later compared with the one served here.
    const std::vector<SourceSlot> before = source.NextSnapshot(kQuoteClass)->slots;

    source.FetchOnce();

    const std::optional<gateway::ReferenceRates> rates = source.Rates();
    ASSERT_TRUE(rates);
    EXPECT_EQ(rates->date, "2026-12-15");
    EXPECT_EQ(rates->perEuro.at("GBP"), 0.84215);
    // Holds just the currencies whose rate is older than the date of the set; those found in the
    // new file are not listed.
    EXPECT_EQ(rates->olderDates,
              (std::map<std::string, std::string, std::less<>>{{"GBP", kFixtureDate}}));
    const std::vector<SourceSlot> after = source.NextSnapshot(kQuoteClass)->slots;
    const std::vector<std::string>& ids = gateway::QuoteFeed::InstrumentIds();
    // If the pair were not in the list, this would be the size of the list, which the check after
    // it rejects before the slot is used.
    const auto eurGbp =
        static_cast<std::size_t>(std::find(ids.begin(), ids.end(), "EURGBP") - ids.begin());
    ASSERT_LT(eurGbp, after.size());
    ASSERT_TRUE(after[eurGbp]);
    // EURGBP depends on the pound's rate alone, so a kept rate must give exactly the old price.
    EXPECT_EQ(after[eurGbp]->MnBid, before[eurGbp]->MnBid);
    EXPECT_NE(log.str().find("serving the reference rates of 2026-12-15 (kept: GBP of 2026-12-14)"),
              std::string::npos)
        << log.str();
    EXPECT_NE(source.StatusJson().find(R"("outcome":"ok")"), std::string::npos);

    // Kept through another set without it, the rate keeps its own date.
    source.FetchOnce();
    EXPECT_EQ(source.Rates()->olderDates.at("GBP"), kFixtureDate);

    // This set has the same date as the one in hand and is still taken: only an earlier day is
    // refused. The step from 0.84215 to 0.85 is well within the factor of 3.
    publisher.SetAnswer(Serving(NextDay(FixtureWith("rate='0.84215'", "rate='0.85'"))));
    source.FetchOnce();
    EXPECT_TRUE(source.Rates()->olderDates.empty());
    EXPECT_EQ(source.Rates()->perEuro.at("GBP"), 0.85);
}

// The instruments of the feed that the central bank prices and that hold a
// currency or not, in feed order.
std::string IdsWith(const std::string& code, bool with) {
    std::string ids;
    for (const std::string& id : gateway::QuoteFeed::InstrumentIds()) {
        // Metals are left out because they have no price from this source and so appear in no
        // group of the provenance.
        const bool metal =
            id.find("XAU") != std::string::npos || id.find("XAG") != std::string::npos;
        // The comparison with the flag lets one loop build either list: the pairs that contain the
        // code when it is true, the rest when it is false.
        if (!metal && (id.find(code) != std::string::npos) == with) {
            // The comma goes before each id but the first, so the list has none at its end,
            // matching the provenance text.
            ids += (ids.empty() ? "" : ",") + id;
        }
    }
    return ids;
}

// The instruments of a kept currency are named with its own date, in a
// group of their own, out of date by the calendar on their own: once a later
// set is due the kept rate is behind it, even with the publisher reached,
// while the rest are behind only while a newer set is due and unreached.
TEST(EcbSource, KeptCurrencyIsAGroupOfItsOwnInTheProvenance) {
    TemporaryFolder cache;
    WriteFile(CacheFile(cache), FixtureDailyFile());
    StandInPublisher publisher(
        Serving(NextDay(FixtureWith("<Cube currency='GBP' rate='0.84215'/>", ""))));
    // The clock reads this variable by reference, so it is declared before the source, and moving
    // it moves the source's time. It is not guarded, which is enough here because the test fetches
    // on its own thread.
    auto now = testsupport::FixtureNow();
    auto options = OptionsFor(publisher.url(), cache.path(), nullptr);
    options.clock = [&now] { return now; };
    EcbSource source(std::move(options));
    source.FetchOnce();
    const std::string others = IdsWith("GBP", false);
    const std::string ofGbp = IdsWith("GBP", true);
    // With no pound instruments the second group would be empty and the expected texts below would
    // prove nothing.
    ASSERT_FALSE(ofGbp.empty());

    EXPECT_EQ(source.NextSnapshot(kQuoteClass)->provenance,
              "ECB 2026-12-15 " + others + "; ECB 2026-12-14 " + ofGbp);

    // Past 16:00 in Berlin (15:00 UTC): the set of 2026-12-15 is due, and
    // is the one in hand; the pound's rate of the day before is not.
    now += std::chrono::hours(4);
    // Speaks for the set as a whole: it is 16:00 UTC and the set of the 15th is the current one,
    // even though one kept rate is behind it.
    EXPECT_FALSE(source.OutOfDate());
    EXPECT_EQ(source.NextSnapshot(kQuoteClass)->provenance,
              "ECB 2026-12-15 " + others + "; ECB 2026-12-14 out-of-date " + ofGbp);
    // A fetch that succeeds but again lacks the pound does not clear the mark on the kept rate.
    source.FetchOnce();
    EXPECT_EQ(source.NextSnapshot(kQuoteClass)->provenance,
              "ECB 2026-12-15 " + others + "; ECB 2026-12-14 out-of-date " + ofGbp);

    // A day later, the publisher unreached: both.
    publisher.SetAnswer(WithStatus(503, "text/plain", "busy"));
    // The clock now stands at 16:00 UTC on the 16th. That day's set is due, and the failed fetch
    // below means it has not been had.
    now += std::chrono::hours(24);
    source.FetchOnce();
    EXPECT_EQ(source.NextSnapshot(kQuoteClass)->provenance,
              "ECB 2026-12-15 out-of-date " + others + "; ECB 2026-12-14 out-of-date " + ofGbp);
}

// One case of the limit on lost currencies. The flag for a set in hand decides what the file is
// measured against, and taken is the expected result.
struct LostCurrencies {
    const char* name;
    std::size_t kept; // of the fixture's 30 currencies
    bool withSetInHand;
    bool taken;
};

void PrintTo(const LostCurrencies& c, std::ostream* out) {
    *out << c.name;
}

class LostCurrenciesTest : public testing::TestWithParam<LostCurrencies> {};

// Half the currencies may go missing (a publisher's bad morning); more is a
// broken file, whether measured against the set in hand or, with none, the
// usual list.
TEST_P(LostCurrenciesTest, MoreThanHalfRefusesTheSet) {
    const LostCurrencies& c = GetParam();
    TemporaryFolder cache;
    // Without this file the source starts with nothing, and the loss is measured against the usual
    // list instead.
    if (c.withSetInHand) {
        WriteFile(CacheFile(cache), FixtureDailyFile());
    }
    // Dated the next day, so that its date gives no ground to refuse it, even with the fixture in
    // hand.
    const std::string file = NextDay(OnlyCurrencies(c.kept));
    StandInPublisher publisher(Serving(file));
    EcbSource source(OptionsFor(publisher.url(), cache.path(), nullptr));

    source.FetchOnce();

    // Three results are possible: the new day if the set is taken, the cached day if it is refused
    // with a set in hand, and no date if there was none.
    EXPECT_EQ(source.Date(), c.taken ? std::optional<std::string>("2026-12-15")
                                     : (c.withSetInHand ? std::optional<std::string>(kFixtureDate)
                                                        : std::nullopt));
    // Follows the same three results; with no set in hand and a refusal no file is written, which
    // ReadFile gives as an empty string.
    EXPECT_EQ(ReadFile(CacheFile(cache)),
              c.taken ? file : (c.withSetInHand ? FixtureDailyFile() : std::string()));
    const std::string status = source.StatusJson();
    EXPECT_EQ(status.find(R"("outcome":"ok")") != std::string::npos, c.taken) << status;
    // The refused entry must be there exactly when the set was not taken, and must name the file's
    // own date and the lack of currencies as the reason.
    EXPECT_EQ(status.find(R"("refused":{"date":"2026-12-15","reason":"the file lacks )") !=
                  std::string::npos,
              !c.taken)
        << status;
}

// Of 30 currencies, keeping 15 loses 15, exactly half, and is allowed. Keeping 14 loses 16 and is
// refused. Both sides of the limit are tried with and without a set in hand.
INSTANTIATE_TEST_SUITE_P(
    Sets, LostCurrenciesTest,
    testing::Values(LostCurrencies{"HalfKeptOfTheSetInHand", 15, true, true},
                    LostCurrencies{"FourteenKeptOfTheSetInHand", 14, true, false},
                    LostCurrencies{"HalfKeptOfTheUsualList", 15, false, true},
                    LostCurrencies{"FourteenKeptOfTheUsualList", 14, false, false}),
    [](const testing::TestParamInfo<LostCurrencies>& caseInfo) { return caseInfo.param.name; });

// Served, but a restart would not find it: the status must not say "ok".
TEST(EcbSource, SetTakenButNotCachedSaysSo) {
    TemporaryFolder folder;
    // An ordinary file stands where the cache path below needs a folder, so creating the cache
    // folder must fail.
    WriteFile(folder.path() / "file", "in the way");
    StandInPublisher publisher(Serving(FixtureDailyFile()));
    testsupport::CollectedLog log;
    EcbSource source(OptionsFor(publisher.url(), folder.path() / "file" / "cache", &log));

    source.FetchOnce();

    // Failing to write the cache does not undo the fetch: the set is still served.
    EXPECT_EQ(source.Date(), kFixtureDate);
    const std::string status = source.StatusJson();
    EXPECT_NE(status.find(R"("outcome":"served but not cached: cannot create )"), std::string::npos)
        << status;
    EXPECT_NE(log.str().find("the reference rates are served but not cached: "), std::string::npos)
        << log.str();
    // The rates were in fact updated, so the wording for a failed update must not appear in the
    // log.
    EXPECT_EQ(log.str().find("not updated"), std::string::npos) << log.str();
}

// A refused set is reported until a set is taken.
TEST(EcbSource, StatusNamesTheRefusedSetUntilOneIsTaken) {
    TemporaryFolder cache;
    WriteFile(CacheFile(cache), FixtureDailyFile());
    StandInPublisher publisher(Serving(FixtureWith(kFixtureDate, "2026-12-16")));
    EcbSource source(OptionsFor(publisher.url(), cache.path(), nullptr));
    source.FetchOnce();
    // The same sentence is expected twice in the status, as the outcome of the attempt and as the
    // reason in the refused entry.
    const std::string reason = "the file is dated 2026-12-16, in the future (today is 2026-12-15)";
    // The outer date is that of the set still served, and the one inside the refused entry is that
    // of the file turned away. The next attempt is at 15:00, as after a good fetch, and not a few
    // minutes later as after an HTTP error.
    EXPECT_EQ(source.StatusJson(),
              R"({"sources":[{"source":"ecb","date":"2026-12-14",)"
              R"("lastAttempt":"2026-12-15T12:00:00Z","outcome":")" +
                  reason + R"(","refused":{"date":"2026-12-16","reason":")" + reason +
                  R"("},"outOfDate":false,"nextAttempt":"2026-12-15T15:00:00Z"}]})");

    publisher.SetAnswer(Serving(NextDay(FixtureDailyFile())));
    source.FetchOnce();
    // Once a set is taken the refused entry is gone altogether, not left empty.
    EXPECT_EQ(source.StatusJson(),
              R"({"sources":[{"source":"ecb","date":"2026-12-15",)"
              R"("lastAttempt":"2026-12-15T12:00:00Z","outcome":"ok","outOfDate":false,)"
              R"("nextAttempt":"2026-12-15T15:00:00Z"}]})");
}

// A quote server on loopback over a gateway, for the real client.
class GatewayServer {
public:
    // Takes ownership of the source, which lives as long as this server does. A test that still
    // wants to look at it must keep a reference from before the move.
    explicit GatewayServer(std::unique_ptr<EcbSource> source)
        : m_server(std::move(source), product::kServiceNamespace) {
        // Port 0 lets the system pick a free one, so tests do not collide; clients learn the
        // address from url().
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
    // The start is captured by value in the clock, which the fetch thread calls. The time given is
    // the fixture's plus however long the test has really run.
    const auto started = std::chrono::steady_clock::now();
    options.clock = [started] {
        return testsupport::FixtureNow() + std::chrono::duration_cast<gateway::WallClock::duration>(
                                               std::chrono::steady_clock::now() - started);
    };
    // With both pauses at zero, the attempt after a failure is due at once.
    options.schedule.minInterval = std::chrono::seconds(0);
    options.schedule.retry = std::chrono::seconds(0);
    EcbSource source(std::move(options));
    source.StartFetching();

    // Three requests are the one at the start and one after each of two failures.
    publisher.AwaitRequests(3);
    publisher.SetAnswer(Serving(FixtureDailyFile()));
    // A request after the switch gets the file; the set follows its answer.
    publisher.AwaitRequests(publisher.requestCount() + 1);
    // The publisher counts a request before the source has taken its answer, so the test polls
    // until the fetch thread has put the set in place.
    while (!source.Date()) {
        std::this_thread::yield();
    }
    EXPECT_EQ(source.Date(), kFixtureDate);
}

struct ClockSetting {
    const char* name;
    // Signed: a negative number of hours sets the clock back.
    std::chrono::hours by;
};

class ClockSetTest : public testing::TestWithParam<ClockSetting> {};

// The fetch thread on clocks that run an hour a reading of the steady one,
// so that every pause is over when it is next asked, while the publisher
// keeps failing and someone sets the wall clock: the attempts go on after it.
TEST_P(ClockSetTest, NeverStopsTheFetchThreadsAttempts) {
    TemporaryFolder cache;
    StandInPublisher publisher(WithStatus(503, "text/plain", "busy"));
    auto options = OptionsFor(publisher.url(), cache.path(), nullptr);
    // Both counters are atomic because the fetch thread reads them while the test changes one. The
    // clocks share ownership of them, so they last as long as the source that holds the clocks.
    auto hoursRun = std::make_shared<std::atomic<std::int64_t>>(0);
    auto setBy = std::make_shared<std::atomic<std::int64_t>>(0);
    // The wall clock moves with the hours run by the steady one, plus whatever it has been set by.
    // Reading it does not move time on.
    options.clock = [hoursRun, setBy] {
        return testsupport::FixtureNow() + std::chrono::hours(hoursRun->load() + setBy->load());
    };
    // Each reading returns the old count and adds an hour, so the first gives 0 hours and the
    // second 1. The setting is left out, since a steady clock does not follow changes of the wall
    // clock.
    options.steadyClock = [hoursRun] {
        return gateway::SteadyClock::time_point(std::chrono::hours(hoursRun->fetch_add(1)));
    };
    EcbSource source(std::move(options));
    source.StartFetching();

    // Three attempts show that the thread is running before the clock is set.
    publisher.AwaitRequests(3);
    setBy->store(GetParam().by.count());
    // Three more than the count at this moment must arrive after the change. If the thread waited
    // on the wall clock, setting it back by 48 hours would hold the attempts up and this wait
    // would not end.
    publisher.AwaitRequests(publisher.requestCount() + 3);
    EXPECT_NE(source.StatusJson().find(R"("outcome":"the publisher answered HTTP 503")"),
              std::string::npos)
        << source.StatusJson();
}

INSTANTIATE_TEST_SUITE_P(Settings, ClockSetTest,
                         testing::Values(ClockSetting{"BackTwoDays", std::chrono::hours(-48)},
                                         ClockSetting{"ForwardTwoDays", std::chrono::hours(48)}),
                         [](const testing::TestParamInfo<ClockSetting>& caseInfo) {
                             return caseInfo.param.name;
                         });

TEST(EcbSource, ClientsAreAnsweredAtOnceWhileThePublisherHangs) {
    TemporaryFolder cache;
    // The cached set is what the client will be given, as the hanging fetch delivers nothing.
    WriteFile(CacheFile(cache), FixtureDailyFile());
    StandInPublisher publisher(Serving("", Behaviour::Hang));
    auto options = OptionsFor(publisher.url(), cache.path(), nullptr);
    // Long enough that the fetch is still hanging when the client is answered.
    options.limits.stall = std::chrono::seconds(600);
    options.limits.total = std::chrono::seconds(600);
    auto source = std::make_unique<EcbSource>(std::move(options));
    // The move below hands over the pointer and leaves the object where it is, so this reference
    // stays good for as long as the server lives.
    EcbSource& gateway = *source;
    gateway.StartFetching();
    // Makes sure the fetch has reached the publisher before the client asks; otherwise the answer
    // might come before there was anything to wait for.
    publisher.AwaitRequests(1);
    GatewayServer server(std::move(source));

    const auto client = quotes::CreatePriceService(false, server.url());
    const quotes::ArrayOfMnQuote quotes = client->MnGetQuotes(kQuoteClass);

    // Checked before front() is used, which needs a list that is not empty.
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
    // After a failure to get a file the next attempt is five minutes on, 12:05 instead of 15:00.
    // The status is read here because the pointer is empty once the source has been moved into the
    // server.
    EXPECT_EQ(source->StatusJson(), R"({"sources":[{"source":"ecb","date":null,)"
                                    R"("lastAttempt":"2026-12-15T12:00:00Z",)"
                                    R"("outcome":"the publisher answered HTTP 404",)"
                                    R"("outOfDate":false,"nextAttempt":"2026-12-15T12:05:00Z"}]})");
    GatewayServer server(std::move(source));

    const auto client = quotes::CreatePriceService(false, server.url());
    // A try block is used instead of a plain check for a throw, because the text of the error
    // matters too.
    try {
        client->MnGetQuotes(kQuoteClass);
        // Reached only when the call returns normally, which must count as a failure of the test.
        ADD_FAILURE() << "a quote came without any rates";
    } catch (const std::exception& error) {
        // The source's reason has to travel through the server's fault into the client's
        // exception, so that the user sees why there is no quote.
        EXPECT_NE(std::string(error.what()).find("No reference rates are available yet"),
                  std::string::npos)
            << error.what();
    }
}

} // namespace
