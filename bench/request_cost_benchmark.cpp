// What a SOAP call costs the gateway to read, by the shape of its body: the
// call a client sends beside bodies built to make a parser work hard (many
// attributes, deep nesting, many namespaces, many names, a long name), each
// at the largest body the server takes and at 1 MiB, whose time per KiB
// matching the small one's shows the cost is linear. The first column is the
// gateway's reader; the former libxml2 reader of the same bytes is beside it
// as the floor it replaced (its duplicate-attribute check is quadratic).
//
// Time per KiB is the "per_KiB" counter; no goal is asserted here.

#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>

#include "BuildSettings.h"
#include "base/XmlDocument.h"
#include "base/XmlParseError.h"
#include "gateway/QuoteServer.h"
#include "gateway/SoapCallReader.h"
#include "quotes/SoapRequest.h"

namespace {

constexpr std::size_t kLargeBytes = std::size_t{1} << 20;
constexpr const char* kEnvelopeStart =
    "<e:Envelope xmlns:e=\"http://schemas.xmlsoap.org/soap/envelope/\"><e:Body>";
constexpr const char* kEnvelopeEnd = "</e:Body></e:Envelope>";

// Pieces numbered from 0 between before and after until the body is size
// bytes long, inside start and end.
std::string Filled(const std::string& start, const std::string& before, const std::string& after,
                   const std::string& end, std::size_t size) {
    std::string body = start;
    for (int i = 0; body.size() + end.size() + before.size() + after.size() + 8 < size; ++i) {
        body += before + std::to_string(i) + after;
    }
    return body + end;
}

struct Shape {
    const char* name;
    std::function<std::string(std::size_t)> make;
};

const std::vector<Shape>& Shapes() {
    static const std::vector<Shape> shapes = {
        {"Attributes",
         [](std::size_t size) {
             return Filled(std::string(kEnvelopeStart) + "<MnGetQuotes", " a", "=\"\"",
                           "><_MnClassID>1</_MnClassID></MnGetQuotes>" + std::string(kEnvelopeEnd),
                           size);
         }},
        {"Nesting",
         [](std::size_t size) {
             return Filled(std::string(kEnvelopeStart), "<d", ">", kEnvelopeEnd, size);
         }},
        {"Namespaces",
         [](std::size_t size) { return Filled("<r>", "<x xmlns=\"urn:", "\"/>", "</r>", size); }},
        {"Names", [](std::size_t size) { return Filled("<r>", "<n", "/>", "</r>", size); }},
        {"LongName",
         [](std::size_t size) {
             const std::string start = std::string(kEnvelopeStart) + "<";
             const std::string end = "/>" + std::string(kEnvelopeEnd);
             return start + std::string(size - start.size() - end.size(), 'n') + end;
         }},
    };
    return shapes;
}

void Report(benchmark::State& state, std::size_t bytes) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
    state.counters["bytes"] = static_cast<double>(bytes);
    state.counters["per_KiB"] = benchmark::Counter(static_cast<double>(bytes) / 1024.0,
                                                   benchmark::Counter::kIsIterationInvariantRate |
                                                       benchmark::Counter::kInvert);
}

void ReadCall(benchmark::State& state, const std::string& body) {
    for (auto _ : state) {
        try {
            benchmark::DoNotOptimize(gateway::ReadSoapCall(body));
        } catch (const gateway::BadCallError&) {
            // The fault a hostile body is answered with.
        }
    }
    Report(state, body.size());
}

void ParseWithLibxml2(benchmark::State& state, const std::string& body) {
    for (auto _ : state) {
        try {
            benchmark::DoNotOptimize(base::XmlDocument::Parse(body));
        } catch (const base::XmlParseError&) {
        }
    }
    Report(state, body.size());
}

void RegisterAll() {
    const std::string call = quotes::EncodeMnGetQuotesByInstrumentRequest(
        product::kServiceNamespace, -2147483647, "XAUUSD");
    benchmark::RegisterBenchmark("RealCall/Reader", ReadCall, call);
    benchmark::RegisterBenchmark("RealCall/Libxml2", ParseWithLibxml2, call);
    const std::size_t limit = gateway::ServerLimits{}.maxBodySize;
    for (const Shape& shape : Shapes()) {
        for (const std::size_t size : {limit, kLargeBytes}) {
            const std::string body = shape.make(size);
            const std::string name = std::string(shape.name) + "/" + std::to_string(size);
            benchmark::RegisterBenchmark((name + "/Reader").c_str(), ReadCall, body);
            benchmark::RegisterBenchmark((name + "/Libxml2").c_str(), ParseWithLibxml2, body);
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    RegisterAll();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
