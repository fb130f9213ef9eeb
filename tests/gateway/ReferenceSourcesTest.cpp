// The gateway's two official sources together: the central bank's
// currencies and the National Bank of Ukraine's metals, each failing and
// recovering on its own, and the provenance every answer carries.

#include "gateway/ReferenceSources.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <curl/curl.h>
#include <gtest/gtest.h>

#include "BuildSettings.h"
#include "base/CurlGlobal.h"
#include "gateway/QuoteFeed.h"
#include "gateway/QuoteServer.h"
#include "gateway/SoapAnswer.h"
#include "quotes/SoapRequest.h"
#include "tests/gateway/EcbTestFiles.h"
#include "tests/gateway/StandInPublisher.h"

namespace {

using gateway::EcbSource;
using gateway::EcbSourceOptions;
using gateway::NbuSource;
using gateway::NbuSourceOptions;
using gateway::ReferenceSources;
using gateway::Snapshot;
using testsupport::PublisherAnswer;
using testsupport::StandInPublisher;
using testsupport::TemporaryFolder;

// Runs the central bank source and the metals source against two local publishers and checks the
// combined snapshot, its provenance text, the status report and the header a QuoteServer sends.
// TwoPublishers supplies the answers, the cache folder and the clock, and its clocks point back
// into it, so it must outlive the sources it builds. The in-process tests set an answer, call
// FetchOnce on both sources and then ask for a snapshot. The wire tests hand the sources to a
// server and read its raw response headers. Expected texts come from the feed's own instrument
// list, so they follow its order.
constexpr std::int32_t kQuoteClass = 1;

// Status and content type stay at PublisherAnswer's defaults, which the stories rely on as a
// successful fetch.
PublisherAnswer Serving(std::string body) {
    PublisherAnswer answer;
    answer.body = std::move(body);
    return answer;
}

// The status code is what ends up in the outcome that the status test expects, "the publisher
// answered HTTP 404". The HTML body holds no rates.
PublisherAnswer NotFound() {
    PublisherAnswer answer;
    answer.status = 404;
    answer.contentType = "text/html";
    answer.body = "<html>Not Found</html>";
    return answer;
}

// The first three letters decide, so the quote currency does not matter: XAUUSD is a metal and
// EURUSD is not. The test strings split the feed between the two sources by this rule.
bool IsMetal(const std::string& id) {
    return id.starts_with("XAU") || id.starts_with("XAG");
}

// The instruments of the feed that the central bank prices, in feed order.
std::string EcbIds() {
    std::string ids;
    for (const std::string& id : gateway::QuoteFeed::InstrumentIds()) {
        // The comma goes in front of each id but the first, so EURUSD followed by USDJPY gives
        // "EURUSD,USDJPY" with none left over at either end. The provenance groups must match this
        // form exactly.
        if (!IsMetal(id)) {
            ids += (ids.empty() ? "" : ",") + id;
        }
    }
    return ids;
}

// Both stand-in publishers, a cache folder shared by both sources as the
// program shares it, and a clock the test sets.
class TwoPublishers {
public:
    // Both publishers start with a good file. A test of a failure must therefore call SetAnswer
    // before its first FetchOnce.
    TwoPublishers()
        : ecbPublisher(Serving(testsupport::FixtureDailyFile()))
        , nbuPublisher(Serving(testsupport::NbuDailyFile())) {}

    std::unique_ptr<ReferenceSources> Sources() {
        // Captures this and reads now at each call, so moving now takes effect in sources that
        // already exist. A TwoPublishers object must be declared before its sources, so that it is
        // destroyed after them.
        auto clock = [this] { return now; };
        // Still while the test does not move it, like the wall clock.
        auto steadyClock = [this] {
            // Starts at the clock's epoch and advances by the same amount as now: four hours on
            // the wall clock are four hours here. Both clocks have to move together, or waits and
            // dates would disagree. The cast is needed since the two clocks may count in different
            // units.
            return gateway::SteadyClock::time_point(
                std::chrono::duration_cast<gateway::SteadyClock::duration>(now - start));
        };
        EcbSourceOptions ecb;
        ecb.url = ecbPublisher.url();
        ecb.cacheFolder = cache.path();
        ecb.clock = clock;
        ecb.steadyClock = steadyClock;
        NbuSourceOptions nbu;
        nbu.base = nbuPublisher.base();
        nbu.cacheFolder = cache.path();
        nbu.clock = clock;
        nbu.steadyClock = steadyClock;
        // Both sources get the same two-second bounds, so a fetch that gets no answer cannot hold
        // up the tests for long. The options are moved into the sources below, so this has to come
        // first.
        for (gateway::FetchLimits* limits : {&ecb.limits, &nbu.limits}) {
            limits->connect = std::chrono::seconds(2);
            limits->total = std::chrono::seconds(2);
        }
        return std::make_unique<ReferenceSources>(std::make_unique<EcbSource>(std::move(ecb)),
                                                  std::make_unique<NbuSource>(std::move(nbu)));
    }

    // Puts a file where a source looks for its last set; the header test does this before it
    // builds the sources. The stream is a temporary, so the file is flushed and closed before the
    // method returns, and binary mode keeps the bytes as given.
    void Cache(const std::string& fileName, const std::string& bytes) const {
        std::ofstream(cache.path() / fileName, std::ios::binary) << bytes;
    }

    StandInPublisher ecbPublisher;
    StandInPublisher nbuPublisher;
    TemporaryFolder cache;
    const gateway::WallClock::time_point start = testsupport::FixtureNow();
    // Takes its first value from start, so it must stay declared after it: members are initialised
    // in order of declaration. Tests move this one, while start stays as the origin of the steady
    // clock.
    gateway::WallClock::time_point now = start;
};

// Which instruments are priced: "C" a currency, "M" a metal, "-" none.
std::string Priced(const Snapshot& snapshot) {
    std::string priced;
    const std::vector<std::string>& ids = gateway::QuoteFeed::InstrumentIds();
    // This check does not stop the function, so the loop below is bounded by both sizes and a
    // wrong slot count is reported without reading past either end.
    EXPECT_EQ(snapshot.slots.size(), ids.size());
    for (std::size_t i = 0; i < snapshot.slots.size() && i < ids.size(); ++i) {
        if (snapshot.slots[i]) {
            // A slot's position stands for its instrument: slot i must hold ids[i] or be empty.
            // The letter added below is taken from ids[i], so this check is what ties it to the
            // quote really held there.
            EXPECT_EQ(snapshot.slots[i]->MnInstrumentid, ids[i]);
        }
        if (!snapshot.slots[i]) {
            priced += '-';
        } else {
            priced += IsMetal(ids[i]) ? 'M' : 'C';
        }
    }
    return priced;
}

// The expected text when both sources have a set. It has one letter per instrument in feed order,
// the form Priced returns.
std::string AllPriced() {
    std::string priced;
    for (const std::string& id : gateway::QuoteFeed::InstrumentIds()) {
        priced += IsMetal(id) ? 'M' : 'C';
    }
    return priced;
}

// Blanks the other kind and keeps the positions. If AllPriced() gave "CCM", Only('M') would give
// "--M" and Only('C') "CC-".
std::string Only(char kind) {
    std::string priced = AllPriced();
    std::replace_if(
        priced.begin(), priced.end(), [kind](char c) { return c != kind; }, '-');
    return priced;
}

// The two groups have different dates at the same fixture time, noon UTC on 15 December. The
// central bank's set of that day is not due until 15:00 UTC, so the one of the 14th is still
// current, while the metals are already those of the 15th.
const std::string kEcbGroup = "ECB 2026-12-14 " + EcbIds();
const std::string kNbuGroup = "NBU 2026-12-15 XAUUSD,XAGUSD";

// One round of fetches: what each publisher answers, and what is served after.
struct Round {
    // An empty optional leaves the publisher's answer as it was. In the first round that is the
    // good file from the constructor; in a later one it is whatever an earlier round set, a
    // failure included.
    std::optional<PublisherAnswer> ecb;
    std::optional<PublisherAnswer> nbu;
    std::string priced;
    std::string provenance;
};

// The rounds run in order on one pair of sources, so each round starts with the sets that earlier
// rounds left behind.
struct Story {
    const char* name;
    std::vector<Round> rounds;
};

// googletest finds this overload by argument-dependent lookup and uses it to print the parameter.
// It must stay in Story's namespace.
void PrintTo(const Story& story, std::ostream* out) {
    *out << story.name;
}

class Independence : public testing::TestWithParam<Story> {};

// Each round sets what the publishers answer, fetches from both, and checks
// what the combined snapshot prices and says.
TEST_P(Independence, OneSourceFailingNeverTouchesTheOther) {
    TwoPublishers publishers;
    const auto sources = publishers.Sources();
    for (std::size_t round = 0; round < GetParam().rounds.size(); ++round) {
        const Round& r = GetParam().rounds[round];
        SCOPED_TRACE("round " + std::to_string(round + 1));
        if (r.ecb) {
            publishers.ecbPublisher.SetAnswer(*r.ecb);
        }
        if (r.nbu) {
            publishers.nbuPublisher.SetAnswer(*r.nbu);
        }
        // Both sources are fetched in each round, with the answers already set. A publisher's
        // failure must not come out of FetchOnce as an exception, or the round would end before
        // the other source had its turn.
        sources->ecb().FetchOnce();
        sources->nbu().FetchOnce();
        const auto snapshot = sources->NextSnapshot(kQuoteClass);
        EXPECT_EQ(Priced(*snapshot), r.priced);
        EXPECT_EQ(snapshot->provenance, r.provenance);
    }
}

// Turns the gold price per troy ounce into one per gram: 107370.29 divided by about 31.1035 is
// 3452.04. The rest of the file stays as it was.
PublisherAnswer NbuPerGram() {
    std::string file = testsupport::NbuDailyFile();
    // The 9 is the length of the text replaced. If the fixture no longer held that price, find
    // would return npos and replace would throw, so a changed fixture cannot go unnoticed.
    file.replace(file.find("107370.29"), 9, "3452.04");
    return Serving(file);
}

// A source that has never had a set adds neither prices nor a group; one that fails after a good
// set keeps both. In CentralBankDownFromTheStart the first round gives only the metals, and the
// second gives everything, since the central bank is back and the metals are kept through their
// own 404. The clock stands still, so no kept set is marked out of date. The central bank's group
// comes first whichever source recovered last.
INSTANTIATE_TEST_SUITE_P(
    Stories, Independence,
    testing::Values(Story{"BothGood", {{{}, {}, AllPriced(), kEcbGroup + "; " + kNbuGroup}}},
                    Story{"CentralBankDownFromTheStart",
                          {{NotFound(), {}, Only('M'), kNbuGroup},
                           {Serving(testsupport::FixtureDailyFile()), NotFound(), AllPriced(),
                            kEcbGroup + "; " + kNbuGroup}}},
                    Story{"MetalsDownFromTheStart",
                          {{{}, NotFound(), Only('C'), kEcbGroup},
                           {NotFound(), Serving(testsupport::NbuDailyFile()), AllPriced(),
                            kEcbGroup + "; " + kNbuGroup}}},
                    Story{"MetalsInOtherUnitsAfterAGoodSet",
                          {{{}, {}, AllPriced(), kEcbGroup + "; " + kNbuGroup},
                           {{}, NbuPerGram(), AllPriced(), kEcbGroup + "; " + kNbuGroup}}},
                    Story{"EachDownInTurn",
                          {{{}, {}, AllPriced(), kEcbGroup + "; " + kNbuGroup},
                           {NotFound(), {}, AllPriced(), kEcbGroup + "; " + kNbuGroup},
                           {Serving(testsupport::FixtureDailyFile()), NotFound(), AllPriced(),
                            kEcbGroup + "; " + kNbuGroup}}}),
    [](const testing::TestParamInfo<Story>& caseInfo) { return std::string(caseInfo.param.name); });

TEST(ReferenceSources, WithNeitherSetThereIsNothingToServe) {
    TwoPublishers publishers;
    publishers.ecbPublisher.SetAnswer(NotFound());
    publishers.nbuPublisher.SetAnswer(NotFound());
    const auto sources = publishers.Sources();
    sources->ecb().FetchOnce();
    sources->nbu().FetchOnce();
    // Class 2 has no instruments and gets an empty snapshot once a set exists, as the next test
    // shows. With no set at all it must fail in the same way as the quote class.
    for (const std::int32_t classId : {kQuoteClass, 2}) {
        try {
            sources->NextSnapshot(classId);
            // Records the failure without leaving the test, so the second class is still tried.
            ADD_FAILURE() << "class " << classId << " served without any set";
        } catch (const gateway::NoRatesError& error) {
            EXPECT_STREQ(error.what(), "No reference rates are available yet");
        }
    }
}

TEST(ReferenceSources, SnapshotIsTheSameObjectUntilEitherSourceChanges) {
    TwoPublishers publishers;
    const auto sources = publishers.Sources();
    sources->ecb().FetchOnce();
    sources->nbu().FetchOnce();
    const auto first = sources->NextSnapshot(kQuoteClass);
    // Compares the pointers and not the contents: with nothing changed, the same snapshot object
    // has to come back.
    EXPECT_EQ(sources->NextSnapshot(kQuoteClass), first);
    EXPECT_TRUE(sources->NextSnapshot(2)->slots.empty());

    std::string newer = testsupport::NbuDailyFile();
    // Only the gold price changes, and the date stays the same. A new snapshot must therefore
    // follow from changed rates, even when the provenance text would read the same.
    newer.replace(newer.find("107370.29"), 9, "108000");
    publishers.nbuPublisher.SetAnswer(Serving(newer));
    sources->nbu().FetchOnce();
    const auto second = sources->NextSnapshot(kQuoteClass);
    EXPECT_NE(second, first);
    EXPECT_EQ(sources->NextSnapshot(kQuoteClass), second);

    // Time alone makes the central bank's set out of date once its next
    // publication has passed unreached.
    publishers.ecbPublisher.SetAnswer(NotFound());
    // Noon UTC plus four hours is 16:00, past the 15:00 at which the next set is due. No FetchOnce
    // follows, so the new snapshot can come only from reading the clock again. In Kyiv it is still
    // 15 December, so the metals stay current.
    publishers.now += std::chrono::hours(4);
    const auto third = sources->NextSnapshot(kQuoteClass);
    EXPECT_NE(third, second);
    EXPECT_EQ(third->provenance,
              "ECB 2026-12-14 out-of-date " + EcbIds() + "; NBU 2026-12-15 XAUUSD,XAGUSD");
}

TEST(ReferenceSources, StatusHasAnEntryPerSource) {
    TwoPublishers publishers;
    publishers.nbuPublisher.SetAnswer(NotFound());
    const auto sources = publishers.Sources();
    sources->ecb().FetchOnce();
    sources->nbu().FetchOnce();
    // Compared as exact text, so the order of sources and fields counts. After a success at 12:00
    // UTC the central bank is tried next at 15:00, which is 16:00 in Berlin in winter; after a
    // failure the metals are tried again five minutes later, at 12:05. A source without a set has
    // a null date and still reports outOfDate as false.
    EXPECT_EQ(sources->StatusJson(),
              R"({"sources":[{"source":"ecb","date":"2026-12-14",)"
              R"("lastAttempt":"2026-12-15T12:00:00Z","outcome":"ok","outOfDate":false,)"
              R"("nextAttempt":"2026-12-15T15:00:00Z"},)"
              R"({"source":"nbu","date":null,"lastAttempt":"2026-12-15T12:00:00Z",)"
              R"("outcome":"the publisher answered HTTP 404","outOfDate":false,)"
              R"("nextAttempt":"2026-12-15T12:05:00Z"}]})");
}

// ---- The provenance on the wire -----------------------------------------

struct WireReply {
    // A long because libcurl writes one for the response code; it stays 0 when no response came.
    long status = 0;
    std::string headers;
};

// Posts one SOAP request and returns the status and the raw header text. The answer's body is read
// and dropped.
WireReply Call(const std::string& url, const std::string& body) {
    base::EnsureCurlGlobal();
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
    // libcurl keeps a pointer to this list and does not copy it, so the list has to live until the
    // transfer is over.
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headers(
        curl_slist_append(nullptr, "Content-Type: text/xml; charset=utf-8"), &curl_slist_free_all);
    WireReply reply;
    std::string ignored;
    // The plus sign turns the lambda into a plain function pointer. curl_easy_setopt takes
    // variable arguments and would otherwise be passed the closure object. Returning fewer bytes
    // than were given would make libcurl abort the transfer.
    auto append = +[](char* data, std::size_t size, std::size_t count, void* out) {
        static_cast<std::string*>(out)->append(data, size * count);
        return size * count;
    };
    curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl.get(), CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDS, body.c_str());
    // With the size given, libcurl does not look for a terminating null to measure the body. The
    // body itself is not copied either, and stays alive in the caller.
    curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, append);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &ignored);
    // Called for each header line with its line ending, the status line included. Provenance
    // depends on those endings to find where a header starts and stops.
    curl_easy_setopt(curl.get(), CURLOPT_HEADERFUNCTION, append);
    curl_easy_setopt(curl.get(), CURLOPT_HEADERDATA, &reply.headers);
    EXPECT_EQ(curl_easy_perform(curl.get()), CURLE_OK);
    curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &reply.status);
    return reply;
}

// The provenance header's value, or nullopt when there is none.
std::optional<std::string> Provenance(const std::string& headers) {
    // The leading line break makes the name match only at the start of a line, not inside another
    // header's value. The first header matches too, since the status line comes before it. The
    // comparison is case-sensitive.
    const std::string name = std::string("\r\n") + gateway::kProvenanceHeader + ": ";
    const std::size_t at = headers.find(name);
    if (at == std::string::npos) {
        return std::nullopt;
    }
    const std::size_t start = at + name.size();
    // The value runs to the next line break: "simulated" followed by a line break gives
    // "simulated".
    return headers.substr(start, headers.find("\r\n", start) - start);
}

struct ProvenanceCase {
    const char* name;
    // Whether to serve the simulated feed instead.
    bool simulated;
    // What each source has in its cache (empty: nothing); no publisher is
    // reached in these cases.
    std::string ecbCache;
    std::string nbuCache;
    // How far the clock is moved before the sources are built.
    std::chrono::hours sinceFixtureNow;
    // The header of MnGetQuotes, and of MnGetQuotesByInstrument for XAUUSD,
    // whose answer holds that one instrument.
    std::optional<std::string> header;
    // Empty for two different reasons: the call ends in a fault, or it succeeds with a nil quote
    // that no group describes.
    std::optional<std::string> goldHeader;
};

void PrintTo(const ProvenanceCase& c, std::ostream* out) {
    *out << c.name;
}

class ProvenanceHeader : public testing::TestWithParam<ProvenanceCase> {};

TEST_P(ProvenanceHeader, NamesTheSourceAndDateOfTheAnswersPrices) {
    const ProvenanceCase& c = GetParam();
    TwoPublishers publishers;
    // With both publishers answering 404, rates can come only from the cache files written below.
    publishers.ecbPublisher.SetAnswer(NotFound());
    publishers.nbuPublisher.SetAnswer(NotFound());
    publishers.now += c.sinceFixtureNow;
    if (!c.ecbCache.empty()) {
        publishers.Cache(gateway::RatesCache::kFileName, c.ecbCache);
    }
    // The two sources use different file names, so both sets can lie in the one folder without
    // replacing each other.
    if (!c.nbuCache.empty()) {
        publishers.Cache(NbuSourceOptions::kCacheFileName, c.nbuCache);
    }
    std::unique_ptr<gateway::QuoteSource> source;
    if (c.simulated) {
        source = std::make_unique<gateway::SimulatedSource>(1);
    } else {
        source = publishers.Sources();
    }
    // The server takes over the source. It is declared after publishers and so destroyed first,
    // while the clocks the source reads still exist.
    gateway::QuoteServer server(std::move(source), product::kServiceNamespace);
    // Port 0 lets the system pick a free port, so endpointUrl() is read after this call.
    server.Start("127.0.0.1", 0);

    const WireReply all =
        Call(server.endpointUrl(),
             quotes::EncodeMnGetQuotesRequest(product::kServiceNamespace, kQuoteClass));
    // The header is missing from the full answer only in the case without rates, where the call is
    // a fault with status 500. A missing source alone still gives 200.
    EXPECT_EQ(all.status, c.header ? 200 : 500);
    EXPECT_EQ(Provenance(all.headers), c.header) << all.headers;
    const WireReply gold =
        Call(server.endpointUrl(), quotes::EncodeMnGetQuotesByInstrumentRequest(
                                       product::kServiceNamespace, kQuoteClass, "XAUUSD"));
    // Checked against header and not goldHeader: with only the central bank's set, asking for gold
    // succeeds with a nil quote, so the status is 200 although no provenance is sent.
    EXPECT_EQ(gold.status, c.header ? 200 : 500);
    EXPECT_EQ(Provenance(gold.headers), c.goldHeader) << gold.headers;
}

// The metals file with each 15.12.2026 turned into 14.12.2026, made once when the program starts.
// The search goes on from the place just replaced, and it ends because the new text does not match
// the old.
const std::string kStaleNbuFile = [] {
    std::string file = testsupport::NbuDailyFile();
    for (std::size_t at = file.find("15.12.2026"); at != std::string::npos;
         at = file.find("15.12.2026", at)) {
        file.replace(at, 10, "14.12.2026");
    }
    return file;
}();

// An answer for gold alone narrows the metals group from "XAUUSD,XAGUSD" to "XAUUSD" and drops the
// central bank's group, but it keeps the date and the out-of-date mark. In BothOutOfDate the clock
// stands at 16:00 UTC, 17:00 in Berlin.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProvenanceHeader,
    testing::Values(ProvenanceCase{"Simulated", true, "", "", std::chrono::hours(0), "simulated",
                                   "simulated"},
                    // No group names the gold of the nil result.
                    ProvenanceCase{"CentralBankOnly", false, testsupport::FixtureDailyFile(), "",
                                   std::chrono::hours(0), kEcbGroup, std::nullopt},
                    ProvenanceCase{"MetalsOnly", false, "", testsupport::NbuDailyFile(),
                                   std::chrono::hours(0), kNbuGroup, "NBU 2026-12-15 XAUUSD"},
                    ProvenanceCase{"Both", false, testsupport::FixtureDailyFile(),
                                   testsupport::NbuDailyFile(), std::chrono::hours(0),
                                   kEcbGroup + "; " + kNbuGroup, "NBU 2026-12-15 XAUUSD"},
                    // The day before's metals, their day's set due since midnight.
                    ProvenanceCase{"MetalsOutOfDate", false, testsupport::FixtureDailyFile(),
                                   kStaleNbuFile, std::chrono::hours(0),
                                   kEcbGroup + "; NBU 2026-12-14 out-of-date XAUUSD,XAGUSD",
                                   "NBU 2026-12-14 out-of-date XAUUSD"},
                    // Past 16:00 in Berlin, the central bank's set of the day is due.
                    ProvenanceCase{"BothOutOfDate", false, testsupport::FixtureDailyFile(),
                                   kStaleNbuFile, std::chrono::hours(4),
                                   "ECB 2026-12-14 out-of-date " + EcbIds() +
                                       "; NBU 2026-12-14 out-of-date XAUUSD,XAGUSD",
                                   "NBU 2026-12-14 out-of-date XAUUSD"},
                    ProvenanceCase{"NoRatesIsAFaultWithout", false, "", "", std::chrono::hours(0),
                                   std::nullopt, std::nullopt}),
    [](const testing::TestParamInfo<ProvenanceCase>& caseInfo) {
        // googletest allows only letters, digits and underscores in these names, and they must be
        // unique within the suite.
        return std::string(caseInfo.param.name);
    });

// A currency that the central bank's newer set lacks keeps its last rate:
// the header names its instruments with that rate's own date, in a group of
// the same source, and an answer of one of them names that group alone.
TEST(ReferenceSources, KeptCurrencyIsNamedWithItsOwnDateOnTheWire) {
    TwoPublishers publishers;
    auto sources = publishers.Sources();
    sources->ecb().FetchOnce();
    sources->nbu().FetchOnce();
    // Takes the pound's line out of the file; the next line moves the date on by a day, so the
    // second fetch brings a newer set that lacks one currency.
    std::string withoutGbp = testsupport::FixtureWith("<Cube currency='GBP' rate='0.84215'/>", "");
    withoutGbp.replace(withoutGbp.find("2026-12-14"), 10, "2026-12-15");
    publishers.ecbPublisher.SetAnswer(Serving(withoutGbp));
    sources->ecb().FetchOnce();
    // Both fetches of the central bank's file have to be done by now, as the sources move into the
    // server here.
    gateway::QuoteServer server(std::move(sources), product::kServiceNamespace);
    server.Start("127.0.0.1", 0);

    std::string ofGbp;
    std::string others;
    for (const std::string& id : gateway::QuoteFeed::InstrumentIds()) {
        if (!IsMetal(id)) {
            // Looks for GBP anywhere in the id, since the pound may be either side of a pair. A
            // pair such as EURGBP needs the pound's rate as much as GBPUSD does.
            std::string& list = id.find("GBP") != std::string::npos ? ofGbp : others;
            list += (list.empty() ? "" : ",") + id;
        }
    }
    const WireReply all =
        Call(server.endpointUrl(),
             quotes::EncodeMnGetQuotesRequest(product::kServiceNamespace, kQuoteClass));
    // One source may have two groups: the newer date first, then the older one, and the metals
    // last.
    EXPECT_EQ(Provenance(all.headers),
              "ECB 2026-12-15 " + others + "; ECB 2026-12-14 " + ofGbp + "; " + kNbuGroup)
        << all.headers;
    const WireReply pound =
        Call(server.endpointUrl(), quotes::EncodeMnGetQuotesByInstrumentRequest(
                                       product::kServiceNamespace, kQuoteClass, "GBPUSD"));
    // The rates are quoted against the euro, so GBPUSD needs both the dollar of the 15th and the
    // pound of the 14th. The older date is the one it carries.
    EXPECT_EQ(Provenance(pound.headers), "ECB 2026-12-14 GBPUSD") << pound.headers;
    const WireReply dollar =
        Call(server.endpointUrl(), quotes::EncodeMnGetQuotesByInstrumentRequest(
                                       product::kServiceNamespace, kQuoteClass, "EURUSD"));
    // The pound plays no part in EURUSD, so it has the new set's date.
    EXPECT_EQ(Provenance(dollar.headers), "ECB 2026-12-15 EURUSD") << dollar.headers;
}

} // namespace
