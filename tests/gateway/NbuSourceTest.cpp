// The gateway to the National Bank of Ukraine's metals against a stand-in
// publisher on loopback: what it serves, what it refuses, and its cache.

#include "gateway/NbuSource.h"

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "gateway/QuoteFeed.h"
#include "gateway/RatesCache.h"
#include "tests/gateway/EcbTestFiles.h"
#include "tests/gateway/StandInPublisher.h"
#include "tests/support/CollectedLog.h"

namespace {

using gateway::NbuSource;
using gateway::NbuSourceOptions;
using gateway::NoRatesError;
using gateway::SourceSlot;
using testsupport::NbuDailyFile;
using testsupport::PublisherAnswer;
using testsupport::StandInPublisher;
using testsupport::TemporaryFolder;
using Behaviour = PublisherAnswer::Behaviour;

// The class whose snapshot carries the bank's metals; a request for class 2 gets a snapshot with
// no slots.
constexpr std::int32_t kQuoteClass = 1;
// The fixture writes its day as 15.12.2026; the source reports it in ISO form.
constexpr const char* kFileDate = "2026-12-15";
// The fixture's hryvnias per unit, and what they make (rounded as the feed
// rounds prices of that size: two decimals above 500, three above 20).
constexpr double kDollar = 41.2345;
// Hryvnias for one troy ounce of gold. Divided by the dollar's 41.2345 this gives 2603.8946, which
// the source rounds to 2603.89.
constexpr double kGold = 107370.29;
constexpr double kSilver = 1270.51;
constexpr double kGoldInDollars = 2603.89;
constexpr double kSilverInDollars = 30.812;
// Turns a price per ounce into one per gram: 2603.89 dollars an ounce is about 83.717 a gram, a
// 31-fold drop that the factor-of-three check refuses.
constexpr double kGramsPerOunce = 31.1034768;

NbuSourceOptions OptionsFor(const std::string& base, const std::filesystem::path& cache,
                            gateway::LogSink* log) {
    NbuSourceOptions options;
    options.base = base;
    options.cacheFolder = cache;
    options.log = log;
    // The clock stands at noon UTC on 2026-12-15, the fixture's own day, so that set counts as
    // current and the next one is due twelve hours later.
    options.clock = [] { return testsupport::FixtureNow(); };
    // Still, like the wall clock, so that the status's next attempt is exact.
    options.steadyClock = [] { return gateway::SteadyClock::time_point(); };
    // Small limits, because a publisher that hangs has to fail within seconds and not hold up the
    // whole test run.
    options.limits.connect = std::chrono::seconds(2);
    options.limits.stall = std::chrono::seconds(1);
    options.limits.total = std::chrono::seconds(2);
    return options;
}

// Builds the answer most tests want, a JSON body. Another behaviour, such as Hang, can be asked
// for without touching the rest.
PublisherAnswer Serving(std::string body, Behaviour behaviour = Behaviour::Answer) {
    PublisherAnswer answer;
    answer.behaviour = behaviour;
    answer.contentType = "application/json";
    answer.body = std::move(body);
    return answer;
}

PublisherAnswer WithStatus(int status, std::string contentType, std::string body) {
    // Starts from the JSON answer and then overwrites the status and content type, so the order of
    // these assignments matters.
    PublisherAnswer answer = Serving(std::move(body));
    answer.status = status;
    answer.contentType = std::move(contentType);
    return answer;
}

// The text with every occurrence of from replaced by to.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    // A missing text throws, so a changed fixture cannot leave a case running on an unaltered
    // file.
    std::size_t at = text.find(from);
    if (at == std::string::npos) {
        throw std::invalid_argument("the fixture holds no " + from);
    }
    // The search resumes behind the inserted text. The deeply nested case replaces a text by one
    // that begins with that same text; searching again from the same place would find it forever.
    for (; at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

// Replaces each occurrence, so changing the date moves the whole set to another day; a file of
// mixed dates has to be built by hand.
std::string DailyWith(const std::string& from, const std::string& to) {
    return Replaced(NbuDailyFile(), from, to);
}

std::string Figure(double value) {
    std::ostringstream text;
    // Seventeen significant digits are enough to read back the same double, so the file carries
    // the computed rate and not a shortened one.
    text.precision(17);
    text << value;
    return text.str();
}

// The fixture with the metals' prices per gram, as a file in other units gives them.
std::string PerGram() {
    // Gold alone is converted, to about 3452 hryvnias; silver keeps its price per ounce. A refusal
    // of this file therefore names XAUUSD.
    return DailyWith("\"rate\":107370.29", "\"rate\":" + Figure(kGold / kGramsPerOunce));
}

void WriteFile(const std::filesystem::path& file, const std::string& bytes) {
    std::filesystem::create_directories(file.parent_path());
    // The stream is a temporary: it is flushed and closed at the end of this statement, so a
    // source built next reads the complete file.
    std::ofstream(file, std::ios::binary) << bytes;
}

std::string ReadFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    // A file that cannot be opened yields an empty string and no error, so a comparison with the
    // expected bytes fails plainly.
    bytes << in.rdbuf();
    return bytes.str();
}

std::filesystem::path CacheFile(const std::filesystem::path& folder) {
    return folder / NbuSourceOptions::kCacheFileName;
}

std::size_t At(const std::string& id) {
    const std::vector<std::string>& ids = gateway::QuoteFeed::InstrumentIds();
    // An unknown id gives the list's size, one past the last index, which the callers' at() turns
    // into an exception and not a wrong price.
    return static_cast<std::size_t>(std::find(ids.begin(), ids.end(), id) - ids.begin());
}

// The price of an instrument served, if any.
std::optional<double> PriceOf(NbuSource& source, const std::string& id) {
    // The reference outlives the temporary snapshot pointer, so it relies on the source itself
    // holding the snapshot. With no set at all NextSnapshot throws NoRatesError, which is not the
    // same as an empty slot.
    const SourceSlot& slot = source.NextSnapshot(kQuoteClass)->slots.at(At(id));
    if (!slot) {
        return std::nullopt;
    }
    EXPECT_EQ(slot->MnInstrumentid, id);
    // The bank gives one rate per metal and no spread, so bid and ask must be equal and either can
    // stand for the price.
    EXPECT_EQ(slot->MnAsk, slot->MnBid);
    return slot->MnBid;
}

// Follows one good fetch from the request through prices, provenance, cache file and log to the
// status line. Later tests check departures from this path.
TEST(NbuSource, PricesTheMetalsInDollarsFromOneFileAndNothingElse) {
    TemporaryFolder folder;
    StandInPublisher publisher(Serving(NbuDailyFile()));
    testsupport::CollectedLog log;
    // The base ends in a slash here, while other tests pass it without one; the request path
    // checked below must still start with a single slash.
    NbuSource source(OptionsFor(publisher.base() + "/", folder.path(), &log));
    // With an empty cache and no fetch yet there is nothing to serve, and the source says so by
    // throwing.
    EXPECT_THROW(source.NextSnapshot(kQuoteClass), NoRatesError);

    source.FetchOnce();

    EXPECT_EQ(publisher.lastTarget(), "/NBUStatService/v1/statdirectory/exchange?json");
    EXPECT_EQ(source.Date(), kFileDate);
    // The figures of the feed, and the arithmetic they stand for.
    EXPECT_EQ(PriceOf(source, "XAUUSD"), kGoldInDollars);
    EXPECT_EQ(PriceOf(source, "XAGUSD"), kSilverInDollars);
    // The tolerances are half of the last decimal kept: 0.005 for a price with two decimals,
    // 0.0005 for one with three. This ties the expected constants to the fixture's rates.
    EXPECT_NEAR(kGold / kDollar, kGoldInDollars, 0.005);
    EXPECT_NEAR(kSilver / kDollar, kSilverInDollars, 0.0005);
    const std::vector<SourceSlot>& slots = source.NextSnapshot(kQuoteClass)->slots;
    // Must hold before the loop, which uses one index for both the slots and the ids.
    ASSERT_EQ(slots.size(), gateway::QuoteFeed::InstrumentIds().size());
    for (std::size_t i = 0; i < slots.size(); ++i) {
        const std::string& id = gateway::QuoteFeed::InstrumentIds()[i];
        // The snapshot keeps a place for each instrument of the feed, and those the bank does not
        // price stay empty, so positions mean the same as in the feed.
        EXPECT_EQ(slots[i].has_value(), id == "XAUUSD" || id == "XAGUSD") << id;
    }
    EXPECT_EQ(source.NextSnapshot(kQuoteClass)->provenance, "NBU 2026-12-15 XAUUSD,XAGUSD");
    // Once a set is held, another class is answered with an empty snapshot and does not throw.
    EXPECT_TRUE(source.NextSnapshot(2)->slots.empty());
    // The cache holds the publisher's bytes as received, not a rewritten form, so a restart reads
    // the same file as the fetch did.
    EXPECT_EQ(ReadFile(CacheFile(folder.path())), NbuDailyFile());
    EXPECT_NE(log.str().find("quote-server: serving the metal prices of 2026-12-15\n"),
              std::string::npos)
        << log.str();
    // At noon on the 15th the set of the 15th is the latest due, so the next attempt falls on the
    // midnight that begins the 16th.
    EXPECT_EQ(source.StatusJson(), R"({"sources":[{"source":"nbu","date":"2026-12-15",)"
                                   R"("lastAttempt":"2026-12-15T12:00:00Z","outcome":"ok",)"
                                   R"("outOfDate":false,"nextAttempt":"2026-12-16T00:00:00Z"}]})");
}

// A rate given for more than one unit is read per unit.
TEST(NbuSource, ReadsARateForSeveralUnitsPerUnit) {
    TemporaryFolder folder;
    // 4123.45 hryvnias for 100 units are 41.2345 for one, so gold must come out at the usual
    // 2603.89; ignoring the units would give about 26.04.
    StandInPublisher publisher(
        Serving(DailyWith("\"rate\":41.2345,", "\"rate\":4123.45,\"units\":100,")));
    NbuSource source(OptionsFor(publisher.base(), folder.path(), nullptr));
    source.FetchOnce();
    EXPECT_EQ(PriceOf(source, "XAUUSD"), kGoldInDollars);
}

// One answer the gateway must not take over the fixture's set in its cache,
// and a word of the reason it gives.
struct RefusedAnswer {
    // Also becomes the test's name, so it must be unique and made of letters and digits.
    const char* name;
    // A function and not a finished answer: the body is built inside the running test, where an
    // exception from a missing fixture text fails that one case.
    std::function<PublisherAnswer()> answer;
    const char* reason;
};

// GoogleTest finds this by argument-dependent lookup and prints the name in failure messages;
// without it the struct would appear as raw bytes.
void PrintTo(const RefusedAnswer& refused, std::ostream* out) {
    *out << refused.name;
}

class RefusedNbuAnswer : public testing::TestWithParam<RefusedAnswer> {};

TEST_P(RefusedNbuAnswer, LeavesTheLastGoodSetAndIsCountedAsAFailedFetch) {
    TemporaryFolder folder;
    // Has to come before the source is built, since the source takes its first set from the cache;
    // the price is checked below before anything is fetched.
    WriteFile(CacheFile(folder.path()), NbuDailyFile());
    StandInPublisher publisher(GetParam().answer());
    testsupport::CollectedLog log;
    NbuSource source(OptionsFor(publisher.base(), folder.path(), &log));
    ASSERT_EQ(PriceOf(source, "XAUUSD"), kGoldInDollars);
    // Marks the end of what start-up logged, so the checks below see just the lines the refused
    // fetch adds.
    const std::size_t logged = log.str().size();

    source.FetchOnce();

    // One FetchOnce makes one request even when the answer is refused; it does not retry by
    // itself.
    EXPECT_EQ(publisher.requestCount(), 1U);
    EXPECT_EQ(source.Date(), kFileDate);
    EXPECT_EQ(PriceOf(source, "XAUUSD"), kGoldInDollars);
    EXPECT_EQ(PriceOf(source, "XAGUSD"), kSilverInDollars);
    // A refused body must not reach the cache either, or the next start would load it in place of
    // the good set.
    EXPECT_EQ(ReadFile(CacheFile(folder.path())), NbuDailyFile());
    const std::string added = log.str().substr(logged);
    // A failed fetch is told in exactly one line, which holds the failure, its reason and the date
    // still served.
    EXPECT_EQ(std::count(added.begin(), added.end(), '\n'), 1) << added;
    EXPECT_NE(added.find("the metal prices were not updated"), std::string::npos) << added;
    EXPECT_NE(added.find(GetParam().reason), std::string::npos) << added;
    EXPECT_NE(added.find("still serving those of 2026-12-15"), std::string::npos) << added;
    EXPECT_NE(source.StatusJson().find(GetParam().reason), std::string::npos)
        << source.StatusJson();
}

// The cases go from transport failures through malformed bodies and wrong dates to implausible or
// incomplete rates. A dollar rate 100 times too high, for example, makes gold 107370.29 / 4123.45,
// about 26.04, and is refused as a move of gold.
INSTANTIATE_TEST_SUITE_P(
    Publisher, RefusedNbuAnswer,
    testing::Values(
        RefusedAnswer{"NotFound",
                      [] { return WithStatus(404, "text/html", "<html>Not Found</html>"); },
                      "HTTP 404"},
        RefusedAnswer{"Hang", [] { return Serving("", Behaviour::Hang); }, "timed out"},
        RefusedAnswer{"HtmlPage",
                      [] {
                          // Sent with status 200, so the status cannot give it away and the page
                          // itself has to be recognised.
                          return WithStatus(200, "text/html",
                                            "<!DOCTYPE html>\n<html><body>Технічні роботи"
                                            "</body></html>");
                      },
                      "HTML page"},
        RefusedAnswer{"Garbage",
                      [] {
                          // The literal is split because a hex escape takes in all the hex digits
                          // that follow, and the E of ELF is one.
                          return Serving("\x7f"
                                         "ELF garbage");
                      },
                      "not valid JSON"},
        RefusedAnswer{"Empty", [] { return Serving(""); }, "empty"},
        RefusedAnswer{"DeeplyNested",
                      [] {
                          // The 40000 brackets alone are still below the 65536-byte cap, so it is
                          // the nesting that gets refused and not the size.
                          return Serving(DailyWith("\"r030\":959,",
                                                   "\"r030\":959,\"x\":" + std::string(20000, '[') +
                                                       std::string(20000, ']') + ","));
                      },
                      "nested deeper than 8 levels"},
        RefusedAnswer{"PastTheSizeCap",
                      [] {
                          // 70 * 1024 is 71680 bytes in one string, over the cap of 65536, while
                          // the file remains well-formed JSON; size is the sole ground for
                          // refusal.
                          return Serving(
                              DailyWith("\"txt\":\"Золото\"",
                                        "\"txt\":\"" + std::string(70 * 1024, 'x') + "\""));
                      },
                      "larger than 65536 bytes"},
        RefusedAnswer{"DatedAfterTomorrow",
                      [] { return Serving(DailyWith("15.12.2026", "17.12.2026")); },
                      "dated 2026-12-17, in the future"},
        RefusedAnswer{"OlderDay", [] { return Serving(DailyWith("15.12.2026", "14.12.2026")); },
                      "older than the rates served (2026-12-15)"},
        RefusedAnswer{"MixedDates",
                      [] {
                          std::string file = NbuDailyFile();
                          // Only the last date changes, and to one of the same ten characters,
                          // which leaves a file holding both the 14th and the 15th.
                          return Serving(file.replace(file.rfind("15.12.2026"), 10, "14.12.2026"));
                      },
                      "more than one day"},
        RefusedAnswer{"GoldPerGram", [] { return Serving(PerGram()); },
                      "rate of XAUUSD moved from 2603.89 to 83.7"},
        RefusedAnswer{"SilverPerKilogram",
                      [] {
                          // A kilogram is 32.1507466 troy ounces, so silver rises from 30.812 to
                          // about 990.6 dollars, far beyond three times the price held.
                          return Serving(DailyWith("\"rate\":1270.51",
                                                   "\"rate\":" + Figure(kSilver * 32.1507466)));
                      },
                      "rate of XAGUSD moved from 30.812 to 990.6"},
        RefusedAnswer{"DollarPerHundred",
                      [] { return Serving(DailyWith("\"rate\":41.2345,", "\"rate\":4123.45,")); },
                      "rate of XAUUSD moved"},
        RefusedAnswer{"NoSilver",
                      [] { return Serving(DailyWith("\"cc\":\"XAG\"", "\"cc\":\"XPD\"")); },
                      "no rate of XAG"},
        RefusedAnswer{"NoDollar",
                      [] { return Serving(DailyWith("\"cc\":\"USD\"", "\"cc\":\"USN\"")); },
                      "no rate of USD"},
        RefusedAnswer{"GoldTwice",
                      [] { return Serving(DailyWith("\"cc\":\"XPT\"", "\"cc\":\"XAU\"")); },
                      "XAU is listed twice"},
        RefusedAnswer{"ZeroDollar",
                      [] { return Serving(DailyWith("\"rate\":41.2345,", "\"rate\":0,")); },
                      "rate of USD is not a positive number"}),
    [](const testing::TestParamInfo<RefusedAnswer>& caseInfo) {
        return std::string(caseInfo.param.name);
    });

// Markets move, if rarely this far: twice the price of the day before is
// taken, and so is a file dated tomorrow (Kyiv is ahead of UTC).
TEST(NbuSource, MoveWithinAFactorOfThreeIsTaken) {
    TemporaryFolder folder;
    StandInPublisher publisher(Serving(NbuDailyFile()));
    NbuSource source(OptionsFor(publisher.base(), folder.path(), nullptr));
    // Puts a set in place for the next one to be compared with; without it the doubled price would
    // meet no move check.
    source.FetchOnce();
    // Gold doubles to 214740.58 hryvnias, and 214740.58 / 41.2345 rounds to 5207.79. The date
    // moves on by one day in the same file.
    publisher.SetAnswer(Serving(Replaced(DailyWith("15.12.2026", "16.12.2026"),
                                         "\"rate\":107370.29", "\"rate\":214740.58")));
    source.FetchOnce();
    EXPECT_EQ(source.Date(), "2026-12-16");
    EXPECT_EQ(PriceOf(source, "XAUUSD"), 5207.79);
    // Tomorrow's set in hand is the latest there can be: the next attempt
    // waits for the next day's, rather than asking again and again.
    EXPECT_NE(source.StatusJson().find(R"("outOfDate":false,"nextAttempt":"2026-12-16T00:00:00Z")"),
              std::string::npos)
        << source.StatusJson();
}

// A refused set is named in the status until a set is taken.
TEST(NbuSource, StatusNamesTheRefusedSetUntilOneIsTaken) {
    TemporaryFolder folder;
    WriteFile(CacheFile(folder.path()), NbuDailyFile());
    // The refused file bears the same date as the cached one, so it is turned down for its price
    // and not for its age.
    StandInPublisher publisher(Serving(PerGram()));
    NbuSource source(OptionsFor(publisher.base(), folder.path(), nullptr));
    source.FetchOnce();
    const std::string reason =
        "the rate of XAUUSD moved from 2603.89 to 83.717, more than a factor of 3";
    // The reason appears twice, as the last outcome and in the refused entry. The set served is
    // untouched, so it is still current and the next attempt stays at midnight.
    EXPECT_EQ(source.StatusJson(),
              R"({"sources":[{"source":"nbu","date":"2026-12-15",)"
              R"("lastAttempt":"2026-12-15T12:00:00Z","outcome":")" +
                  reason + R"(","refused":{"date":"2026-12-15","reason":")" + reason +
                  R"("},"outOfDate":false,"nextAttempt":"2026-12-16T00:00:00Z"}]})");

    publisher.SetAnswer(Serving(NbuDailyFile()));
    // The clock has not moved, so what changes is the outcome and the refused entry, which is gone
    // once a set is taken.
    source.FetchOnce();
    EXPECT_EQ(source.StatusJson(), R"({"sources":[{"source":"nbu","date":"2026-12-15",)"
                                   R"("lastAttempt":"2026-12-15T12:00:00Z","outcome":"ok",)"
                                   R"("outOfDate":false,"nextAttempt":"2026-12-16T00:00:00Z"}]})");
}

// Served, but a restart would not find it: the status must not say "ok".
TEST(NbuSource, SetTakenButNotCachedSaysSo) {
    TemporaryFolder folder;
    // An ordinary file where the cache path needs a folder makes creating the folder fail,
    // whatever permissions the tests run with.
    WriteFile(folder.path() / "file", "in the way");
    StandInPublisher publisher(Serving(NbuDailyFile()));
    testsupport::CollectedLog log;
    NbuSource source(OptionsFor(publisher.base(), folder.path() / "file" / "cache", &log));

    source.FetchOnce();

    EXPECT_EQ(source.Date(), kFileDate);
    const std::string status = source.StatusJson();
    EXPECT_NE(status.find(R"("outcome":"served but not cached: cannot create )"), std::string::npos)
        << status;
    EXPECT_NE(log.str().find("the metal prices are served but not cached: "), std::string::npos)
        << log.str();
    // The fetch itself succeeded, so the log must not also report it as a failed update.
    EXPECT_EQ(log.str().find("not updated"), std::string::npos) << log.str();
}

// The cache is read the safe way: a link in the file's place is never
// followed, even to a good file, and the next good set replaces the link.
TEST(NbuSource, LinkInTheCachesPlaceIsToldAndIgnored) {
    TemporaryFolder folder;
    TemporaryFolder elsewhere;
    const std::filesystem::path target = elsewhere.path() / "rates.json";
    WriteFile(target, NbuDailyFile());
    std::filesystem::create_symlink(target, CacheFile(folder.path()));
    // Dated a day later than the link's target, so that a write through the link would show as a
    // change in the target.
    StandInPublisher publisher(Serving(DailyWith("15.12.2026", "16.12.2026")));
    testsupport::CollectedLog log;
    NbuSource source(OptionsFor(publisher.base(), folder.path(), &log));

    // The fetch has not run yet: the link is noticed, logged and passed over while the source is
    // being built.
    EXPECT_EQ(source.Date(), std::nullopt);
    EXPECT_NE(log.str().find("the cached metal prices are ignored: " +
                             CacheFile(folder.path()).string() + " is a symbolic link\n"),
              std::string::npos)
        << log.str();

    source.FetchOnce();
    EXPECT_EQ(source.Date(), "2026-12-16");
    EXPECT_FALSE(std::filesystem::is_symlink(CacheFile(folder.path())));
    // The new file took the place of the link itself; the file it pointed to still holds its old
    // bytes.
    EXPECT_EQ(ReadFile(target), NbuDailyFile());
}

// With no set to compare against, the range any rate may have still holds.
TEST(NbuSource, CachedFileOutOfRangeIsNotServed) {
    TemporaryFolder folder;
    // 1e-9 hryvnias is below the lowest rate allowed, 1e-6. The message names USD, the rate at
    // fault, and not a metal priced from it.
    WriteFile(CacheFile(folder.path()), DailyWith("\"rate\":41.2345,", "\"rate\":1e-9,"));
    testsupport::CollectedLog log;
    // No publisher is started, as the test looks at what the cache alone gives and does not fetch.
    NbuSource source(OptionsFor("http://127.0.0.1:1", folder.path(), &log));
    EXPECT_EQ(source.Date(), std::nullopt);
    EXPECT_NE(log.str().find("the cached metal prices in "), std::string::npos) << log.str();
    EXPECT_NE(log.str().find("are not used: the rate of USD (1e-09) is outside 1e-06 to 1e+07"),
              std::string::npos)
        << log.str();
}

TEST(NbuSource, SnapshotIsTheSameObjectUntilANewSetComes) {
    TemporaryFolder folder;
    StandInPublisher publisher(Serving(NbuDailyFile()));
    NbuSource source(OptionsFor(publisher.base(), folder.path(), nullptr));
    source.FetchOnce();
    const auto first = source.NextSnapshot(kQuoteClass);
    // Compares pointers, not contents: a caller can tell from the pointer whether a new set has
    // come.
    EXPECT_EQ(source.NextSnapshot(kQuoteClass), first);

    // The date stays the same and only gold changes. 108000 / 41.2345 rounds to 2619.17, a small
    // move, so the set is taken and a new snapshot made.
    publisher.SetAnswer(Serving(DailyWith("\"rate\":107370.29", "\"rate\":108000")));
    source.FetchOnce();

    const auto second = source.NextSnapshot(kQuoteClass);
    EXPECT_NE(second, first);
    EXPECT_EQ(second->slots.at(At("XAUUSD"))->MnBid, 2619.17);
    // A snapshot already handed out keeps its old price; new rates go into a new object and do not
    // alter one in use.
    EXPECT_EQ(first->slots.at(At("XAUUSD"))->MnBid, kGoldInDollars);
}

// The set of the day before, its day's set due since midnight: out of date
// until the bank is reached. A bank that answers with that set still has not
// published (late, or closed): its latest set is not out of date. Once the
// next day's set is due and the bank fails, it is again.
TEST(NbuSource, OutOfDateOnlyWhileANewerSetIsDueAndTheBankUnreached) {
    TemporaryFolder folder;
    const std::string dayBefore = DailyWith("15.12.2026", "14.12.2026");
    WriteFile(CacheFile(folder.path()), dayBefore);
    StandInPublisher publisher(Serving(dayBefore));
    auto now = testsupport::FixtureNow();
    NbuSourceOptions options = OptionsFor(publisher.base(), folder.path(), nullptr);
    // The clock reads this test's variable by reference, so the test can move time on; the
    // variable must outlive the source, hence its earlier declaration.
    options.clock = [&now] { return now; };
    NbuSource source(std::move(options));
    const std::string metals = " XAUUSD,XAGUSD";
    EXPECT_TRUE(source.OutOfDate());
    EXPECT_EQ(source.NextSnapshot(kQuoteClass)->provenance, "NBU 2026-12-14 out-of-date" + metals);

    source.FetchOnce();

    EXPECT_FALSE(source.OutOfDate());
    EXPECT_EQ(source.NextSnapshot(kQuoteClass)->provenance, "NBU 2026-12-14" + metals);
    EXPECT_NE(source.StatusJson().find(R"("outOfDate":false)"), std::string::npos)
        << source.StatusJson();

    publisher.SetAnswer(WithStatus(503, "text/plain", "busy"));
    // Thirteen hours after noon is 01:00 on the 16th. The midnight set is due by then, and the 503
    // leaves the source without word from the bank.
    now += std::chrono::hours(13);
    source.FetchOnce();

    EXPECT_TRUE(source.OutOfDate());
    EXPECT_EQ(source.NextSnapshot(kQuoteClass)->provenance, "NBU 2026-12-14 out-of-date" + metals);
    EXPECT_NE(source.StatusJson().find(R"("outOfDate":true)"), std::string::npos)
        << source.StatusJson();
}

// A real process killed between writing the new metals file and renaming
// it: the next start serves the old set whole.
TEST(NbuSource, CacheSurvivesAWriterKilledDuringItsWrite) {
    TemporaryFolder folder;
    const gateway::RatesCache cache(folder.path(), NbuSourceOptions::kCacheFileName);
    // Puts a complete old file in place for the interrupted write to leave alone.
    cache.Store(NbuDailyFile());
    const std::string newer = DailyWith("15.12.2026", "16.12.2026");
    const pid_t writer = fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
        gateway::RatesCache killed(folder.path(), NbuSourceOptions::kCacheFileName);
        // The hook runs when the new file has been written but not yet renamed. SIGKILL cannot be
        // caught, so no destructor or clean-up runs in the child.
        killed.SetBeforeRename([] { raise(SIGKILL); });
        killed.Store(newer);
        // Reached only if the hook did not kill the child. _exit keeps the child from going on
        // with the parent's tests, and the signal check below then fails.
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(writer, &status, 0), writer);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGKILL);

    EXPECT_EQ(ReadFile(CacheFile(folder.path())), NbuDailyFile());
    // The killed writer's file is there beside it, under a name of its own.
    std::size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
        ++files;
        EXPECT_TRUE(entry.path() == CacheFile(folder.path()) ||
                    entry.path().filename().string().starts_with(
                        std::string(".") + NbuSourceOptions::kCacheFileName + "."))
            << entry.path();
    }
    // The old cache file and the killed writer's leftover; a count of one would mean the write was
    // not interrupted where intended.
    EXPECT_EQ(files, 2U);
    // Start-up has to choose the cache file by its exact name and pass over the leftover, whose
    // newer date would otherwise show below.
    NbuSource restarted(OptionsFor("http://127.0.0.1:1", folder.path(), nullptr));
    EXPECT_EQ(restarted.Date(), kFileDate);
    EXPECT_EQ(PriceOf(restarted, "XAUUSD"), kGoldInDollars);
}

TEST(NbuSource, ItsCacheIsAFileOfItsOwnBesideTheCentralBanks) {
    TemporaryFolder folder;
    // Both caches share one folder, so their file names must differ; otherwise this fetch would
    // overwrite the other source's file.
    WriteFile(folder.path() / gateway::RatesCache::kFileName, "the central bank's file");
    StandInPublisher publisher(Serving(NbuDailyFile()));
    NbuSource source(OptionsFor(publisher.base(), folder.path(), nullptr));
    source.FetchOnce();
    EXPECT_EQ(ReadFile(folder.path() / gateway::RatesCache::kFileName), "the central bank's file");
    EXPECT_EQ(ReadFile(CacheFile(folder.path())), NbuDailyFile());
}

struct ScheduleCase {
    const char* name;
    // Counted from Tuesday 2026-12-15 at 12:00 UTC, so twelve hours reach midnight exactly.
    std::chrono::system_clock::duration sinceFixtureNow;
    // The midnight, in UTC, at which the latest set became due.
    std::chrono::sys_days latest;
};

void PrintTo(const ScheduleCase& c, std::ostream* out) {
    *out << c.name;
}

class NbuPublication : public testing::TestWithParam<ScheduleCase> {};

// A day's set is due from midnight UTC on, every day of the week: by then
// it applies in Kyiv and was fixed the afternoon before.
TEST_P(NbuPublication, IsEveryDayAtMidnightUtc) {
    const auto now = testsupport::FixtureNow() + GetParam().sinceFixtureNow;
    const gateway::FetchSchedule schedule({}, NbuSource::Calendar());
    EXPECT_EQ(schedule.LatestPublication(now), GetParam().latest);
    // The next set is one day later in each case, weekends included, which a calendar of working
    // days would not give.
    EXPECT_EQ(schedule.NextPublication(now), GetParam().latest + std::chrono::days(1));
    EXPECT_EQ(schedule.LatestDate(now), gateway::FetchSchedule::DayOf(GetParam().latest));
}

using std::chrono::December;
using std::chrono::hours;
using std::chrono::sys_days;
using std::chrono::year;

// One second before midnight still belongs to the 15th, while midnight itself already counts for
// the 16th. Four and five days on are Saturday the 19th and Sunday the 20th, each with a set of
// its own.
INSTANTIATE_TEST_SUITE_P(
    Days, NbuPublication,
    testing::Values(ScheduleCase{"TuesdayNoon", hours(0), sys_days(year(2026) / December / 15)},
                    ScheduleCase{"JustBeforeMidnight", hours(12) - std::chrono::seconds(1),
                                 sys_days(year(2026) / December / 15)},
                    ScheduleCase{"Midnight", hours(12), sys_days(year(2026) / December / 16)},
                    ScheduleCase{"Saturday", hours(4 * 24), sys_days(year(2026) / December / 19)},
                    ScheduleCase{"Sunday", hours(5 * 24), sys_days(year(2026) / December / 20)}),
    [](const testing::TestParamInfo<ScheduleCase>& caseInfo) {
        return std::string(caseInfo.param.name);
    });

} // namespace
