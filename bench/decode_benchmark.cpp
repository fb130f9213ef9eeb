// Response decoding beside libxml2's tree parse of the same bytes, in the
// same run. The summary printed at the end gives the median CPU time of each
// pair, their ratio against the goal (0.9 for 28 quotes, 0.5 for 10,000), and
// the time per quote, whose constancy between 28 and 10,000 quotes shows that
// decoding stays linear. A second table decodes hostile answers of 1 and 2 MiB:
// time and peak heap per byte beside the 10,000-quote answer's, and the time
// ratio of the 2 MiB answer to the 1 MiB one (2 when linear).

#include <algorithm>
#include <array>
#include <cstdio>
#include <ctime>
#include <malloc.h>
#include <map>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <libxml/parser.h>

#include "quotes/ServiceErrors.h"
#include "quotes/SoapResponse.h"
#include "tests/support/HostileAnswers.h"
#include "tests/support/PeakMemory.h"

namespace {

constexpr double kGoalSmall = 0.9;
constexpr double kGoalLarge = 0.5;
constexpr std::size_t kHostileBytes = 1024 * 1024;
// Odd, so that the sorted times have a true middle element.
constexpr int kHostileRuns = 7;
// glibc's heap otherwise trims and regrows itself, or maps large blocks anew,
// on a schedule that depends on what ran before: page faults then swamp the
// comparison. A steady heap serves both sides of each pair alike.
constexpr int kMmapThreshold = 32 * 1024 * 1024;
// With a 1 GiB threshold the memory freed by one decode stays in the heap for the next one.
constexpr int kTrimThreshold = 1024 * 1024 * 1024;
// More than one repetition makes the library report the median that RatioReporter picks up.
constexpr int kRepetitions = 5;
// Both the registration in main and the summary in Finalize walk this list, so a new size appears
// in the two places by itself.
constexpr std::array<std::size_t, 2> kSizes = {28, 10000};
constexpr std::array<const char*, 28> kInstruments = {
    "EURUSD", "GBPUSD", "USDJPY", "USDCHF", "USDCAD", "AUDUSD", "NZDUSD",
    "USDHKD", "USDMXN", "USDNOK", "USDPLN", "USDSEK", "USDSGD", "USDTRY",
    "USDZAR", "XAUUSD", "XAGUSD", "EURGBP", "EURJPY", "EURCHF", "GBPJPY",
    "EURCAD", "AUDJPY", "EURAUD", "CHFJPY", "GBPCHF", "EURNOK", "EURSEK"};

enum class Encoding { Plain, MultiRef };

// The response element is left open here and kEnvelopeEnd does not close it: each branch of
// Response has to do so.
constexpr const char* kEnvelopeStart =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
    "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" "
    "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
    "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
    "xmlns:SOAP-ENC=\"http://schemas.xmlsoap.org/soap/encoding/\">"
    "<SOAP-ENV:Body SOAP-ENV:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\">"
    "<NS1:MnGetQuotesResponse xmlns:NS1=\"http://quotes.zorvel.example/mnPrices/\">";
constexpr const char* kEnvelopeEnd = "</SOAP-ENV:Body></SOAP-ENV:Envelope>";

// The values depend on the index alone, so every run decodes the same bytes. Record 0 has bid
// 1.00000, ask 1.00030 and low 0.99000; the bid climbs by 0.001 to 1.99600 at record 996 and
// starts again at record 997. The instruments repeat after 28 records.
std::string Fields(std::size_t index) {
    const double bid = 1.0 + static_cast<double>(index % 997) / 1000.0;
    const auto price = [](double value) {
        char text[32];
        std::snprintf(text, sizeof text, "%.5f", value);
        return std::string(text);
    };
    const auto field = [](const char* name, const std::string& type, const std::string& value) {
        return std::string("<") + name + " xsi:type=\"xsd:" + type + "\">" + value + "</" + name +
               ">";
    };
    return field("MnInstrumentid", "string", kInstruments[index % kInstruments.size()]) +
           field("MnBid", "double", price(bid)) + field("MnAsk", "double", price(bid + 0.0003)) +
           field("MnHigh", "double", price(bid + 0.01)) +
           field("MnLow", "double", price(bid - 0.01)) +
           field("MnClose", "double", price(bid + 0.002));
}

// The attributes argument is the unfinished start of a tag, which this completes and closes:
// "<return" with a count of 28 ends in arrayType="NS1:mnQuote[28]">.
std::string ArrayStart(std::size_t count, const char* attributes) {
    return std::string(attributes) +
           " xsi:type=\"NS1:ArrayOfMnQuote\" SOAP-ENC:arrayType=\"NS1:mnQuote[" +
           std::to_string(count) + "]\">";
}

// An answer as a SOAP server writes it: typed items inside the return element,
// or every record a sibling of the response element, referred to by href.
std::string Response(std::size_t count, Encoding encoding) {
    std::string out = kEnvelopeStart;
    if (encoding == Encoding::Plain) {
        out += ArrayStart(count, "<return");
        for (std::size_t i = 0; i < count; ++i) {
            out += "<item xsi:type=\"NS1:mnQuote\">" + Fields(i) + "</item>";
        }
        out += "</return></NS1:MnGetQuotesResponse>";
    } else {
        // The return element is empty and points at id0, the array. The array's items point on to
        // id1, id2 and so forth, so a decoder has to follow two references to reach a record.
        out += "<return href=\"#id0\"/></NS1:MnGetQuotesResponse>";
        out += ArrayStart(count, "<multiRef id=\"id0\"");
        for (std::size_t i = 0; i < count; ++i) {
            out += "<item href=\"#id" + std::to_string(i + 1) + "\"/>";
        }
        out += "</multiRef>";
        for (std::size_t i = 0; i < count; ++i) {
            // The numbering must match the hrefs above: id0 is taken by the array, so record 0 is
            // id1 and the last of 28 records is id28.
            out += "<multiRef id=\"id" + std::to_string(i + 1) +
                   "\" xsi:type=\"NS1:mnQuote\" "
                   "xmlns:NS1=\"http://quotes.zorvel.example/mnPrices/\">" +
                   Fields(i) + "</multiRef>";
        }
    }
    out += kEnvelopeEnd;
    return out;
}

// The slots are destroyed inside the loop, so the time covers freeing the result as well as
// building it, as ParseOnly's covers xmlFreeDoc.
void Decode(benchmark::State& state, const std::string& body, std::size_t count) {
    for (auto _ : state) {
        quotes::ArrayOfMnQuote slots = quotes::DecodeMnGetQuotesResponse(body, '.');
        // A decode that loses records would look fast, so a wrong count turns the benchmark into
        // an error, which RatioReporter leaves out.
        if (slots.size() != count) {
            state.SkipWithError("wrong number of quotes");
            break;
        }
        // Makes the result count as used, so that the optimiser cannot drop the work that produced
        // it.
        benchmark::DoNotOptimize(slots.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(count));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(body.size()));
}

// The yardstick of each pair: libxml2 builds its whole tree from the same body and frees it again,
// with no reading of values.
void ParseOnly(benchmark::State& state, const std::string& body, std::size_t count) {
    for (auto _ : state) {
        xmlDoc* document =
            xmlReadMemory(body.data(), static_cast<int>(body.size()), nullptr, nullptr, 0);
        if (document == nullptr) {
            state.SkipWithError("libxml2 refused the response");
            break;
        }
        xmlFreeDoc(document);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(count));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(body.size()));
}

// Prints the usual table, then the decode/parse ratios from the medians.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // With repetitions the library reports single runs and aggregates, of which the median
            // is kept. With one repetition there is no aggregate, and the run itself stands in for
            // it.
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            const bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
            if (!run.error_occurred && (median || single)) {
                // The key is the registered name, such as "decode/plain/28", without the
                // repetition suffixes. The time is in the benchmark's own unit, which main sets to
                // microseconds.
                m_cpuTime[run.run_name.function_name] = run.GetAdjustedCPUTime();
            }
        }
    }

    // Runs after the last benchmark, when both halves of a pair are known whatever order they ran
    // in.
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\n%-22s %12s %12s %7s %8s %12s\n", "response", "decode us", "parse us",
                    "ratio", "goal", "decode ns/q");
        for (const char* encoding : {"plain", "multiref"}) {
            for (const std::size_t count : kSizes) {
                const std::string key = std::string(encoding) + "/" + std::to_string(count);
                const auto decode = m_cpuTime.find("decode/" + key);
                const auto parse = m_cpuTime.find("libxml2_parse/" + key);
                // A filter on the command line can leave out one half of a pair; such a pair gets
                // no row.
                if (decode == m_cpuTime.end() || parse == m_cpuTime.end()) {
                    continue;
                }
                const double ratio = decode->second / parse->second;
                const double goal = count < 1000 ? kGoalSmall : kGoalLarge;
                // Microseconds times 1000 over the count gives nanoseconds per quote: 14 us for 28
                // quotes prints as 500. A ratio above the goal changes the printed word but not
                // the exit status.
                std::printf("%-22s %12.1f %12.1f %7.2f %8.2f %12.0f %s\n", key.c_str(),
                            decode->second, parse->second, ratio, goal,
                            decode->second * 1000.0 / static_cast<double>(count),
                            ratio <= goal ? "ok" : "ABOVE GOAL");
            }
        }
        std::fflush(stdout);
    }

private:
    std::map<std::string, double> m_cpuTime;
};

// Both costs are per byte so that answers of different lengths compare directly; PrintHostileTable
// multiplies the time back by the length to find the growth.
struct Cost {
    double nanosecondsPerByte;
    double heapPerByte;
    std::string outcome;
};

// CPU time of the whole process, all threads together. Time spent waiting for a processor is not
// in it, but the absolute value means nothing: take differences.
double CpuNanoseconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e9 + static_cast<double>(now.tv_nsec);
}

// The median CPU time of a few decodes after one that warms the heap up, and
// the peak heap of one.
Cost Measure(const std::string& body) {
    Cost cost;
    std::vector<double> times;
    // Makes kHostileRuns + 1 decodes: run 0 warms the heap and is not recorded, which leaves 7
    // times, with the median at position 3.
    for (int run = 0; run <= kHostileRuns; ++run) {
        const double start = CpuNanoseconds();
        try {
            const quotes::ArrayOfMnQuote slots = quotes::DecodeMnGetQuotesResponse(body, '.');
            cost.outcome = std::to_string(slots.size()) + " slots";
        } catch (const quotes::ServiceError& error) {
            // A refusal is an expected outcome for a hostile answer and is timed like a success.
            // The text is cut to 40 characters to keep the table row short.
            cost.outcome = std::string(error.what()).substr(0, 40);
        }
        if (run > 0) {
            times.push_back(CpuNanoseconds() - start);
        }
    }
    std::sort(times.begin(), times.end());
    cost.nanosecondsPerByte = times[times.size() / 2] / static_cast<double>(body.size());
    // Measured apart from the timed runs, so that neither the tracking nor the outcome strings
    // weigh on the other figure. A refused answer still has a peak, hence the ignored error.
    quotes::test::PeakMemory::Start();
    try {
        quotes::DecodeMnGetQuotesResponse(body, '.');
    } catch (const quotes::ServiceError&) {
    }
    cost.heapPerByte =
        static_cast<double>(quotes::test::PeakMemory::Stop()) / static_cast<double>(body.size());
    return cost;
}

void PrintHostileTable() {
    std::printf("\n%-32s %9s %9s %9s  %s\n", "answer (1 MiB)", "ns/byte", "heap/byte", "2x time",
                "outcome");
    const std::string ordinary = quotes::test::QuoteAnswer(10000);
    const Cost reference = Measure(ordinary);
    std::printf("%-32s %9.2f %9.2f %9s  %s\n", "10,000 quotes (3.2 MB)",
                reference.nanosecondsPerByte, reference.heapPerByte, "", reference.outcome.c_str());
    const auto small = quotes::test::HostileAnswers(kHostileBytes);
    const auto large = quotes::test::HostileAnswers(2 * kHostileBytes);
    // The two lists are paired by position, so HostileAnswers must give the same kinds in the same
    // order for both sizes.
    for (std::size_t i = 0; i < small.size(); ++i) {
        const Cost one = Measure(small[i].body);
        const Cost two = Measure(large[i].body);
        // Compares total times, not times per byte: 3 ns/byte at both sizes gives 2, while 3
        // ns/byte rising to 6 gives 4, the mark of quadratic work.
        const double growth = two.nanosecondsPerByte * static_cast<double>(large[i].body.size()) /
                              (one.nanosecondsPerByte * static_cast<double>(small[i].body.size()));
        std::printf("%-32s %9.2f %9.2f %9.2f  %s\n", small[i].name, one.nanosecondsPerByte,
                    one.heapPerByte, growth, one.outcome.c_str());
    }
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    // Set before the bodies are built. Giving the threshold explicitly also stops glibc from
    // adjusting it as blocks are freed.
    mallopt(M_MMAP_THRESHOLD, kMmapThreshold);
    mallopt(M_TRIM_THRESHOLD, kTrimThreshold);
    xmlInitParser();
    std::vector<std::string> bodies;
    // Two encodings for each size: with the room set aside, adding a body never moves the earlier
    // ones, and references to them stay valid.
    bodies.reserve(kSizes.size() * 2);
    for (const auto& [encoding, name] :
         {std::pair{Encoding::Plain, "plain"}, std::pair{Encoding::MultiRef, "multiref"}}) {
        for (const std::size_t count : kSizes) {
            const std::string& body = bodies.emplace_back(Response(count, encoding));
            const std::string key = std::string(name) + "/" + std::to_string(count);
            // The prefixes and the key must match what Finalize looks up, or the pair silently
            // gets no row.
            benchmark::RegisterBenchmark(("libxml2_parse/" + key).c_str(), ParseOnly, body, count)
                ->Unit(benchmark::kMicrosecond)
                ->Repetitions(kRepetitions);
            benchmark::RegisterBenchmark(("decode/" + key).c_str(), Decode, body, count)
                ->Unit(benchmark::kMicrosecond)
                ->Repetitions(kRepetitions);
        }
    }
    // Interleaved repetitions spread the machine's load changes over both
    // sides of each pair; a flag given on the command line comes later and wins.
    std::vector<char*> arguments(argv, argv + argc);
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    // Placed right after the program name, ahead of the caller's own flags. Initialize reads the
    // text through a plain pointer, so the string has to live on.
    arguments.insert(arguments.begin() + 1, interleave.data());
    int count = static_cast<int>(arguments.size());
    benchmark::Initialize(&count, arguments.data());
    if (benchmark::ReportUnrecognizedArguments(count, arguments.data())) {
        return 1;
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    // Runs outside the benchmark library, after its summary, so a benchmark filter does not
    // shorten this table.
    PrintHostileTable();
    xmlCleanupParser();
    return 0;
}
