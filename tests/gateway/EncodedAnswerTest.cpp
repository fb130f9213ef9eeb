// The answers of a snapshot are encoded once and sent as bytes: each call
// gets the bytes of its own operation, instrument and encoding, a new
// snapshot gets new bytes, and the rates' provenance goes with every answer.

#include <cctype>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <curl/curl.h>
#include <gtest/gtest.h>

#include "BuildSettings.h"
#include "base/CurlGlobal.h"
#include "gateway/QuoteFeed.h"
#include "gateway/QuoteServer.h"
#include "gateway/SoapResponseWriter.h"
#include "quotes/SoapRequest.h"
#include "tests/support/LoopbackQuoteServer.h"

namespace {

using gateway::EncodingOptions;
using gateway::QuoteServer;
using gateway::Snapshot;
using gateway::SourceSlot;

struct Reply {
    long status = 0;
    std::string body;
    // Each header line without its line end.
    std::vector<std::string> headers;

    std::optional<std::string> Header(const std::string& name) const {
        for (const std::string& line : headers) {
            const std::size_t colon = line.find(':');
            if (colon != name.size() ||
                !std::equal(name.begin(), name.end(), line.begin(), [](char a, char b) {
                    return std::tolower(static_cast<unsigned char>(a)) ==
                           std::tolower(static_cast<unsigned char>(b));
                })) {
                continue;
            }
            std::size_t start = colon + 1;
            while (start < line.size() && line[start] == ' ') {
                ++start;
            }
            return line.substr(start);
        }
        return std::nullopt;
    }
};

// One SOAP call over a connection of its own.
Reply Call(int port, const std::string& body) {
    base::EnsureCurlGlobal();
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headers(
        curl_slist_append(nullptr, "Content-Type: text/xml; charset=utf-8"), &curl_slist_free_all);
    const std::string url = "http://127.0.0.1:" + std::to_string(port) + QuoteServer::kServicePath;
    Reply reply;
    curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl.get(), CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDS, body.c_str());
    curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(
        curl.get(), CURLOPT_WRITEFUNCTION,
        +[](char* data, std::size_t size, std::size_t count, void* out) {
            static_cast<std::string*>(out)->append(data, size * count);
            return size * count;
        });
    curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &reply.body);
    curl_easy_setopt(
        curl.get(), CURLOPT_HEADERFUNCTION,
        +[](char* data, std::size_t size, std::size_t count, void* out) {
            std::string line(data, size * count);
            while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) {
                line.pop_back();
            }
            static_cast<std::vector<std::string>*>(out)->push_back(line);
            return size * count;
        });
    curl_easy_setopt(curl.get(), CURLOPT_HEADERDATA, &reply.headers);
    EXPECT_EQ(curl_easy_perform(curl.get()), CURLE_OK);
    curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &reply.status);
    return reply;
}

std::string QuotesCall() {
    return quotes::EncodeMnGetQuotesRequest(product::kServiceNamespace, 1);
}

std::string InstrumentCall(const std::string& instrument) {
    return quotes::EncodeMnGetQuotesByInstrumentRequest(product::kServiceNamespace, 1, instrument);
}

quotes::mnQuote Quote(const std::string& id, double mid) {
    quotes::mnQuote quote;
    quote.MnInstrumentid = id;
    quote.MnBid = mid;
    quote.MnAsk = mid;
    quote.MnHigh = mid;
    quote.MnLow = mid;
    quote.MnClose = mid;
    return quote;
}

std::shared_ptr<Snapshot> ThreeSlots(double eurusd, std::string provenance) {
    auto snapshot = std::make_shared<Snapshot>();
    snapshot->slots = {Quote("EURUSD", eurusd), std::nullopt, Quote("GBPUSD", 1.25)};
    snapshot->provenance = std::move(provenance);
    return snapshot;
}

// A source whose snapshot the test sets. Changing the slots of the object
// served, rather than serving a new one, is what a source must never do: it
// shows whether the bytes sent were kept from before.
class SetSource : public gateway::QuoteSource {
public:
    explicit SetSource(std::shared_ptr<Snapshot> snapshot)
        : m_snapshot(std::move(snapshot)) {}

    std::shared_ptr<const Snapshot> NextSnapshot(std::int32_t) override {
        std::lock_guard lock(m_mutex);
        return m_snapshot;
    }
    std::string StatusJson() const override { return "{}"; }

    void Serve(std::shared_ptr<Snapshot> snapshot) {
        std::lock_guard lock(m_mutex);
        m_snapshot = std::move(snapshot);
    }
    void ChangeInPlace(double eurusd) {
        std::lock_guard lock(m_mutex);
        m_snapshot->slots.front()->MnBid = eurusd;
    }

private:
    std::mutex m_mutex;
    std::shared_ptr<Snapshot> m_snapshot;
};

// A server on a set source, which the test keeps a handle on.
struct SetServer {
    explicit SetServer(std::shared_ptr<Snapshot> snapshot) {
        auto owned = std::make_unique<SetSource>(std::move(snapshot));
        source = owned.get();
        server = std::make_unique<QuoteServer>(std::move(owned), product::kServiceNamespace);
        port = server->Start("127.0.0.1", 0);
    }
    SetSource* source = nullptr;
    std::unique_ptr<QuoteServer> server;
    int port = 0;
};

const gateway::SoapResponseWriter& Writer() {
    static const gateway::SoapResponseWriter writer(product::kServiceNamespace);
    return writer;
}

TEST(EncodedAnswer, IsKeptForTheSnapshotAndMadeAgainForANewOne) {
    SetServer gateway(ThreeSlots(1.1, "ECB 2026-12-31 EURUSD,GBPUSD"));
    const std::string first = Call(gateway.port, QuotesCall()).body;
    ASSERT_EQ(first, Writer().GetQuotesResponse(ThreeSlots(1.1, "")->slots, {}));

    gateway.source->ChangeInPlace(2.2);
    EXPECT_EQ(Call(gateway.port, QuotesCall()).body, first);

    gateway.source->Serve(ThreeSlots(3.3, "ECB 2027-01-04 EURUSD,GBPUSD"));
    const Reply renewed = Call(gateway.port, QuotesCall());
    EXPECT_EQ(renewed.body, Writer().GetQuotesResponse(ThreeSlots(3.3, "")->slots, {}));
    EXPECT_EQ(renewed.Header("X-Rates-Provenance"), "ECB 2027-01-04 EURUSD,GBPUSD");
}

// One call of a table of calls to the same snapshot.
struct KeptCall {
    const char* name;
    std::string body;
    EncodingOptions encoding;
    // The bytes it must get: the writer's own for that call.
    std::string expected;
};

std::vector<KeptCall> KeptCalls() {
    const std::vector<SourceSlot> slots = ThreeSlots(1.1, "")->slots;
    const EncodingOptions multi{.multiReference = true};
    const EncodingOptions nil{.nilItems = true};
    return {
        {"Quotes", QuotesCall(), {}, Writer().GetQuotesResponse(slots, {})},
        {"Eurusd",
         InstrumentCall("EURUSD"),
         {},
         Writer().GetQuotesByInstrumentResponse(slots[0], {})},
        {"Gbpusd",
         InstrumentCall("GBPUSD"),
         {},
         Writer().GetQuotesByInstrumentResponse(slots[2], {})},
        {"Unknown", InstrumentCall("USDXYZ"), {}, Writer().GetQuotesByInstrumentResponse({}, {})},
        {"OtherUnknown", InstrumentCall("ZZZ"), {}, Writer().GetQuotesByInstrumentResponse({}, {})},
        {"QuotesMultiReference", QuotesCall(), multi, Writer().GetQuotesResponse(slots, multi)},
        {"EurusdMultiReference", InstrumentCall("EURUSD"), multi,
         Writer().GetQuotesByInstrumentResponse(slots[0], multi)},
        {"QuotesNilItems", QuotesCall(), nil, Writer().GetQuotesResponse(slots, nil)},
    };
}

// Asked in turn and then again, each call gets its own answer, never
// another's that was kept for the same snapshot, nor the call of other bytes
// of the same length read before (EURUSD and GBPUSD).
TEST(EncodedAnswer, IsKeptPerOperationInstrumentAndEncoding) {
    SetServer gateway(ThreeSlots(1.1, "simulated"));
    for (int round = 0; round < 2; ++round) {
        for (const KeptCall& call : KeptCalls()) {
            gateway::ServerFaults faults;
            faults.encoding = call.encoding;
            gateway.server->SetFaults(faults);
            const Reply reply = Call(gateway.port, call.body);
            EXPECT_EQ(reply.status, 200) << call.name;
            EXPECT_EQ(reply.body, call.expected) << call.name << ", round " << round;
            EXPECT_EQ(reply.Header("Content-Length"), std::to_string(call.expected.size()))
                << call.name;
            EXPECT_EQ(reply.Header("Content-Type"), "text/xml; charset=utf-8") << call.name;
        }
    }
}

struct KeptProvenanceCase {
    const char* name;
    std::string provenance;
    // That of MnGetQuotes, and of MnGetQuotesByInstrument for EURUSD, whose
    // answer holds that one instrument.
    std::optional<std::string> header;
    std::optional<std::string> eurusdHeader;
};

void PrintTo(const KeptProvenanceCase& c, std::ostream* os) {
    *os << c.name;
}

class KeptProvenance : public testing::TestWithParam<KeptProvenanceCase> {};

// On every answer of both operations, the first and the kept ones alike.
TEST_P(KeptProvenance, GoesWithEveryAnswerWhenTheSourceGivesOne) {
    SetServer gateway(ThreeSlots(1.1, GetParam().provenance));
    for (int round = 0; round < 2; ++round) {
        const Reply all = Call(gateway.port, QuotesCall());
        EXPECT_EQ(all.status, 200);
        EXPECT_EQ(all.Header("X-Rates-Provenance"), GetParam().header) << "round " << round;
        const Reply one = Call(gateway.port, InstrumentCall("EURUSD"));
        EXPECT_EQ(one.status, 200);
        EXPECT_EQ(one.Header("X-Rates-Provenance"), GetParam().eurusdHeader) << "round " << round;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sources, KeptProvenance,
    testing::Values(KeptProvenanceCase{"Simulated", "simulated", "simulated", "simulated"},
                    KeptProvenanceCase{
                        "TwoSources",
                        "ECB 2026-12-31 EURUSD,GBPUSD; NBU 2027-01-03 out-of-date XAUUSD",
                        "ECB 2026-12-31 EURUSD,GBPUSD; NBU 2027-01-03 out-of-date XAUUSD",
                        "ECB 2026-12-31 EURUSD"},
                    KeptProvenanceCase{"None", "", std::nullopt, std::nullopt}),
    [](const testing::TestParamInfo<KeptProvenanceCase>& test) {
        return std::string(test.param.name);
    });

// The simulated feed moves on every call: each answer is encoded anew, and
// says it is simulated.
TEST(EncodedAnswer, OfTheSimulatedFeedIsNewOnEveryCall) {
    testsupport::LoopbackQuoteServer server;
    const Reply first = Call(server.port(), QuotesCall());
    const Reply second = Call(server.port(), QuotesCall());
    EXPECT_EQ(first.status, 200);
    EXPECT_NE(first.body, second.body);
    EXPECT_EQ(first.Header("X-Rates-Provenance"), "simulated");
    EXPECT_EQ(second.Header("X-Rates-Provenance"), "simulated");
}

} // namespace
