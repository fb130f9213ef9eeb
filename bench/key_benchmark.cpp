// The tables keyed by text from outside, on 40,000 keys chosen to collide
// under the hash they replaced beside 40,000 random keys of the same length:
// the median CPU time of filling a table and looking every key up, and the
// key comparisons made. The two sides should be within a small factor.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "base/TextKeys.h"
#include "tests/support/CollidingKeys.h"

namespace {

constexpr std::size_t kKeys = 40000;
constexpr int kRuns = 9;

struct Cost {
    double milliseconds;
    std::size_t comparisons;
};

double CpuMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// The ids of one answer's level: sorted once, then every key looked up.
std::size_t SortedIdsRun(const std::vector<std::string>& keys) {
    base::SortedIds table;
    std::vector<base::SortedIds::Entry> entries;
    entries.reserve(keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i) {
        entries.push_back({keys[i], static_cast<std::uint32_t>(i)});
    }
    table.Assign(std::move(entries));
    std::size_t found = 0;
    for (const std::string& key : keys) {
        found += table.Find(key) != base::SortedIds::kAbsent ? 1 : 0;
    }
    return found == keys.size() ? table.Comparisons() : 0;
}

// Names and namespace URIs of a document: each inserted, then looked up.
std::size_t TextIdsRun(const std::vector<std::string>& keys) {
    base::TextIds table;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        table.Insert(keys[i], static_cast<std::uint32_t>(i));
    }
    std::size_t found = 0;
    for (const std::string& key : keys) {
        found += table.Find(key) != base::TextIds::kAbsent ? 1 : 0;
    }
    return found == keys.size() ? table.Comparisons() : 0;
}

template <typename Run>
Cost Measure(Run run, const std::vector<std::string>& keys) {
    std::vector<double> times;
    std::size_t comparisons = 0;
    for (int i = 0; i < kRuns; ++i) {
        const double start = CpuMilliseconds();
        comparisons = run(keys);
        times.push_back(CpuMilliseconds() - start);
    }
    std::sort(times.begin(), times.end());
    return Cost{times[times.size() / 2], comparisons};
}

} // namespace

int main() {
    const std::vector<std::string> chosen = quotes::test::CollidingKeys(kKeys);
    const std::vector<std::string> random = quotes::test::RandomKeys(kKeys);
    std::printf("%-26s %11s %11s %7s %14s %14s\n", "table (40,000 keys)", "chosen ms", "random ms",
                "ratio", "chosen cmp", "random cmp");
    const auto row = [&](const char* name, auto run) {
        const Cost one = Measure(run, chosen);
        const Cost two = Measure(run, random);
        std::printf("%-26s %11.2f %11.2f %7.2f %14zu %14zu\n", name, one.milliseconds,
                    two.milliseconds, one.milliseconds / two.milliseconds, one.comparisons,
                    two.comparisons);
    };
    row("ids (SortedIds)", &SortedIdsRun);
    row("names, URIs (TextIds)", &TextIdsRun);
    return 0;
}
