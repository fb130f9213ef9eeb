// A loopback MnGetQuotes call through the proxy, and the transport's exchange
// alone, each beside a bare libcurl POST of the same bytes to the same
// in-process quote server, in the same run. The ratios of the medians are
// printed at the end; the goal is at most 1.2.
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include "BuildSettings.h"
#include "quotes/CurlGlobal.h"
#include "quotes/HttpTransport.h"
#include "quotes/PriceServiceProxy.h"
#include "quotes/SoapRequest.h"
#include "tools/quote-server/QuoteServer.h"

namespace {

constexpr int kRepetitions = 9;
constexpr std::uint64_t kSeed = 1;

quoteserver::QuoteServer& Server() {
    static quoteserver::QuoteServer server(kSeed, settings::kServiceNamespace);
    return server;
}

std::string Request() {
    return quotes::EncodeMnGetQuotesRequest(settings::kServiceNamespace, 1);
}

void BareCurlPost(benchmark::State& state) {
    const std::string url = Server().endpointUrl();
    const std::string body = Request();
    const std::string action =
        "SOAPAction: \"" + std::string(settings::kServiceNamespace) + "MnGetQuotes\"";
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headers(
        curl_slist_append(curl_slist_append(nullptr, action.c_str()), "Content-Type: text/xml"),
        &curl_slist_free_all);
    std::string response;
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
    curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &response);
    for (auto _ : state) {
        response.clear();
        if (curl_easy_perform(curl.get()) != CURLE_OK) {
            state.SkipWithError("bare POST failed");
            break;
        }
        benchmark::DoNotOptimize(response.data());
    }
}

void TransportExecute(benchmark::State& state) {
    quotes::HttpTransport transport;
    transport.SetEndpoint(Server().endpointUrl());
    const std::string body = Request();
    const std::string action = std::string(settings::kServiceNamespace) + "MnGetQuotes";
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
BENCHMARK(TransportExecute)->Repetitions(kRepetitions)->Unit(benchmark::kMicrosecond);
BENCHMARK(ProxyMnGetQuotes)->Repetitions(kRepetitions)->Unit(benchmark::kMicrosecond);

// Keeps the median of each benchmark beside the usual console output.
class MedianReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.aggregate_name == "median") {
                m_medians[run.run_name.function_name] = run.GetAdjustedRealTime();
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
    quotes::CurlGlobal curlGlobal;
    Server().Start("127.0.0.1", 0);
    benchmark::Initialize(&argc, argv);
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const char* name : {"TransportExecute", "ProxyMnGetQuotes"}) {
        if (reporter.Has(name) && reporter.Has("BareCurlPost")) {
            std::printf("median ratio %s / BareCurlPost = %.3f (goal <= 1.2)\n", name,
                        reporter.Ratio(name, "BareCurlPost"));
        }
    }
    Server().Stop();
    benchmark::Shutdown();
    return 0;
}
