// A loopback MnGetQuotes call through the proxy, and the transport's exchange
// alone, each beside a bare libcurl POST of the same bytes to the same
// in-process quote server, in the same run. The ratios of the medians are
// printed at the end: the exchange against the bare POST (goal at most 1.2),
// and the whole call against the bare POST followed by the decoder alone on
// its answer (goal at most 1.1), whose difference is the proxy's own work.
// Ratios use the benchmark thread's CPU time: the server's thread does the
// same work for every side and would only add its noise.
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include "BuildSettings.h"
#include "base/CurlGlobal.h"
#include "bench/BarePost.h"
#include "gateway/QuoteServer.h"
#include "quotes/HttpTransport.h"
#include "quotes/PriceServiceProxy.h"
#include "quotes/SoapRequest.h"
#include "quotes/SoapResponse.h"

namespace {

constexpr int kRepetitions = 9;
constexpr std::uint64_t kSeed = 1;

gateway::QuoteServer& Server() {
    static gateway::QuoteServer server(kSeed, product::kServiceNamespace);
    return server;
}

std::string Request() {
    return quotes::EncodeMnGetQuotesRequest(product::kServiceNamespace, 1);
}

void BareCurlPost(benchmark::State& state) {
    BarePost post(Server().endpointUrl());
    for (auto _ : state) {
        const std::string* response = post();
        if (!response) {
            state.SkipWithError("bare POST failed");
            break;
        }
        benchmark::DoNotOptimize(response->data());
    }
}

// The floor of a whole call: the bare POST, then the decoder on its answer.
void BarePostThenDecode(benchmark::State& state) {
    BarePost post(Server().endpointUrl());
    for (auto _ : state) {
        const std::string* response = post();
        if (!response) {
            state.SkipWithError("bare POST failed");
            break;
        }
        benchmark::DoNotOptimize(quotes::DecodeMnGetQuotesResponse(*response, '.'));
    }
}

void TransportExecute(benchmark::State& state) {
    quotes::HttpTransport transport;
    transport.SetEndpoint(Server().endpointUrl());
    const std::string body = Request();
    const std::string action = std::string(product::kServiceNamespace) + "MnGetQuotes";
    for (auto _ : state) {
        benchmark::DoNotOptimize(transport.Execute(body, action));
    }
}

void ProxyMnGetQuotes(benchmark::State& state) {
    quotes::PriceServiceProxy proxy;
    proxy.SetEndpoint(Server().endpointUrl());
    for (auto _ : state) {
        benchmark::DoNotOptimize(proxy.MnGetQuotes(1));
    }
}

BENCHMARK(BareCurlPost)->Repetitions(kRepetitions)->Unit(benchmark::kMicrosecond);
BENCHMARK(BarePostThenDecode)->Repetitions(kRepetitions)->Unit(benchmark::kMicrosecond);
BENCHMARK(TransportExecute)->Repetitions(kRepetitions)->Unit(benchmark::kMicrosecond);
BENCHMARK(ProxyMnGetQuotes)->Repetitions(kRepetitions)->Unit(benchmark::kMicrosecond);

// Keeps the median of each benchmark beside the usual console output.
class MedianReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.aggregate_name == "median") {
                m_medians[run.run_name.function_name] = run.GetAdjustedCPUTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    double Ratio(const std::string& name, const std::string& floor) const {
        return m_medians.at(name) / m_medians.at(floor);
    }
    bool Has(const std::string& name) const { return m_medians.count(name) != 0; }

private:
    std::map<std::string, double> m_medians;
};

} // namespace

int main(int argc, char** argv) {
    base::CurlGlobal curlGlobal;
    Server().Start("127.0.0.1", 0);
    benchmark::Initialize(&argc, argv);
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    struct Pair {
        const char* name;
        const char* floor;
        double goal;
    };
    for (const Pair& pair : {Pair{"TransportExecute", "BareCurlPost", 1.2},
                             Pair{"ProxyMnGetQuotes", "BarePostThenDecode", 1.1}}) {
        if (reporter.Has(pair.name) && reporter.Has(pair.floor)) {
            std::printf("median cpu ratio %s / %s = %.3f (goal <= %.1f)\n", pair.name, pair.floor,
                        reporter.Ratio(pair.name, pair.floor), pair.goal);
        }
    }
    Server().Stop();
    benchmark::Shutdown();
    return 0;
}
