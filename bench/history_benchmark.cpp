// The gateway's history at its largest: a year of days with the 28
// instruments of two sources. (a) GET /history's lines of a direct and of a
// cross pair over 366 days, (b) a restart's load of the cache file, (c) the
// publisher's 90-day file read. The figures are per operation; their bound
// is what a single answer of the quote service costs (loopback_benchmark).
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "gateway/EcbDailyFile.h"
#include "gateway/QuoteFeed.h"
#include "gateway/RatesHistory.h"
#include "gateway/ReferenceQuotes.h"

namespace {

using std::chrono::days;
using std::chrono::sys_days;

// A currency's position here is also its index into Figure, so reordering the list changes the
// made-up rates. The euro is absent because each rate is counted per euro.
const std::vector<std::string> kCurrencies = {
    "AUD", "BGN", "BRL", "CAD", "CHF", "CNY", "CZK", "DKK", "GBP", "HKD",
    "HUF", "IDR", "ILS", "INR", "ISK", "JPY", "KRW", "MXN", "MYR", "NOK",
    "NZD", "PHP", "PLN", "RON", "SEK", "SGD", "THB", "TRY", "USD", "ZAR"};

sys_days Today() {
    return std::chrono::floor<days>(std::chrono::system_clock::now());
}

// A made-up but repeatable rate: the same currency and day give the same figure on each run. The
// base grows by 3.7 per position and swings 3% either way on a sine of about 56 days, shifted per
// currency. Index 0 stays within 0.97 to 1.03, index 29 around 108.3. The result is rounded to
// four decimals, the precision NinetyDayFile prints.
double Figure(std::size_t currency, sys_days day) {
    const double base = 1.0 + static_cast<double>(currency) * 3.7;
    const double phase = static_cast<double>(day.time_since_epoch().count()) / 9.0;
    return std::round(base * (1 + 0.03 * std::sin(phase + static_cast<double>(currency))) * 10000) /
           10000;
}

gateway::ReferenceRates Rates(sys_days day) {
    gateway::ReferenceRates rates;
    // Ten characters, as in 2024-03-05, and the closing zero fit with room to spare.
    char date[16];
    const std::chrono::year_month_day ymd(day);
    std::snprintf(date, sizeof date, "%04d-%02u-%02u", static_cast<int>(ymd.year()),
                  static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()));
    rates.date = date;
    for (std::size_t i = 0; i < kCurrencies.size(); ++i) {
        rates.perEuro[kCurrencies[i]] = Figure(i, day);
    }
    return rates;
}

// A folder of its own under the temporary folder, removed at exit.
struct Folder {
    Folder() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "history-bench-XXXXXX").string();
        // mkdtemp overwrites the six X in place, so the pattern must be a writable string and end
        // in them.
        if (mkdtemp(pattern.data()) == nullptr) {
            std::abort();
        }
        path = pattern;
    }
    ~Folder() {
        // With an error code, a failed removal is ignored instead of thrown out of a destructor.
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    std::filesystem::path path;
};

// Built once, on the first call, and then shared by PairLines and LoadCache. Both call it ahead of
// their timed loop, so the building is not measured.
const Folder& FullHistoryFolder() {
    static const Folder folder = [] {
        Folder made;
        gateway::RatesHistory history(made.path, [] { return std::chrono::system_clock::now(); });
        std::vector<gateway::HistoryDaySet> ecb;
        std::vector<gateway::HistoryDaySet> metals;
        const std::vector<std::string>& ids = gateway::QuoteFeed::InstrumentIds();
        // Runs from the oldest day to today, weekends included. The counter is signed because the
        // loop ends when it drops below 0.
        for (int back = static_cast<int>(gateway::RatesHistory::kMaxDays) - 1; back >= 0; --back) {
            const gateway::ReferenceRates rates = Rates(Today() - days(back));
            ecb.push_back({rates.date, gateway::DeriveReferenceQuotes(rates)});
            std::vector<gateway::SourceSlot> gold(ids.size());
            // Positions 15 and 16 are fixed here while the ids come from the instrument list, so a
            // reordered list would give these prices to other instruments. The remaining slots of
            // this source stay empty.
            gold[15] = quotes::mnQuote{ids[15], 2650.37, 2650.37, 2650.37, 2650.37, 2650.37};
            gold[16] = quotes::mnQuote{ids[16], 31.12, 31.12, 31.12, 31.12, 31.12};
            metals.push_back({rates.date, gold});
        }
        history.Add("ECB", ecb);
        history.Add("NBU", metals);
        return made;
    }();
    return folder;
}

void PairLines(benchmark::State& state, const char* pair) {
    // Loaded before the loop, so that only the making of the lines is timed.
    const gateway::RatesHistory history(FullHistoryFolder().path,
                                        [] { return std::chrono::system_clock::now(); });
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string lines = history.PairLines(pair, gateway::RatesHistory::kMaxSpan);
        bytes = lines.size();
        benchmark::DoNotOptimize(lines.data());
    }
    state.counters["answer_bytes"] = static_cast<double>(bytes);
}
BENCHMARK_CAPTURE(PairLines, direct_EURUSD, "EURUSD")->Unit(benchmark::kMicrosecond);
// Neither currency is the euro, so the rates of both take part.
BENCHMARK_CAPTURE(PairLines, cross_CADSEK, "CADSEK")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(PairLines, metal_in_euros_XAUEUR, "XAUEUR")->Unit(benchmark::kMicrosecond);

void LoadCache(benchmark::State& state) {
    const std::filesystem::path folder = FullHistoryFolder().path;
    for (auto _ : state) {
        // Constructed anew in each iteration: reading the file and freeing the history are both
        // part of the time.
        const gateway::RatesHistory history(folder,
                                            [] { return std::chrono::system_clock::now(); });
        benchmark::DoNotOptimize(history.Dates().size());
    }
    state.counters["file_bytes"] =
        static_cast<double>(std::filesystem::file_size(folder / gateway::RatesHistory::kFileName));
}
BENCHMARK(LoadCache)->Unit(benchmark::kMillisecond);

// The publisher's file: 64 working days of 30 currencies.
std::string NinetyDayFile() {
    std::string file = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gesmes:Envelope "
                       "xmlns:gesmes=\"http://www.gesmes.org/xml/2002-08-01\" "
                       "xmlns=\"http://www.ecb.int/vocabulary/2002-08-01/eurofxref\"><Cube>\n";
    // Newest day first. Ninety days are twelve full weeks, 60 weekdays, and six more days with 4
    // or 5, so the size of the file depends a little on the weekday of the run.
    for (int back = 0; back < 90; ++back) {
        const sys_days day = Today() - days(back);
        const std::chrono::weekday weekday(day);
        if (weekday == std::chrono::Saturday || weekday == std::chrono::Sunday) {
            continue;
        }
        const gateway::ReferenceRates rates = Rates(day);
        file += "\t\t<Cube time='" + rates.date + "'>\n";
        for (const auto& [code, rate] : rates.perEuro) {
            char line[96];
            // A line takes at most 42 characters, as the largest rate is about 111.5.
            std::snprintf(line, sizeof line, "\t\t\t<Cube currency='%s' rate='%.4f'/>\n",
                          code.c_str(), rate);
            file += line;
        }
        file += "\t\t</Cube>\n";
    }
    return file + "\t</Cube>\n</gesmes:Envelope>\n";
}

void ParseNinetyDayFile(benchmark::State& state) {
    // The text is made once, outside the timed loop, so only parsing counts.
    const std::string file = NinetyDayFile();
    for (auto _ : state) {
        benchmark::DoNotOptimize(gateway::EcbDailyFile::ParseHistory(file).days.size());
    }
    state.counters["file_bytes"] = static_cast<double>(file.size());
}
BENCHMARK(ParseNinetyDayFile)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
