// The tables keyed by text from outside cost the same on keys chosen to
// collide under the hash they replaced as on random keys: counted in key
// comparisons, which do not vary with the machine's load.

#include "base/TextKeys.h"

#include <cmath>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/CollidingKeys.h"

namespace base {
namespace {

constexpr std::size_t kKeys = 40000;
// Chosen keys may cost this many times what random keys cost, at most.
constexpr double kSmallFactor = 1.5;

TEST(CollidingKeysTest, CollideUnderTheFormerHashWhateverItsKey) {
    const std::vector<std::string> keys = quotes::test::CollidingKeys(kKeys);
    ASSERT_EQ(keys.size(), kKeys);
    for (const std::uint64_t key : {0x0ULL, 0x1234567890ABCDEFULL, 0xFFFFFFFFFFFFFFFFULL}) {
        const std::uint64_t first = quotes::test::FormerKeyedHash(keys.front(), key);
        for (const std::string& text : keys) {
            ASSERT_EQ(quotes::test::FormerKeyedHash(text, key), first);
        }
    }
    const std::vector<std::string> random = quotes::test::RandomKeys(2);
    EXPECT_NE(quotes::test::FormerKeyedHash(random[0], 7),
              quotes::test::FormerKeyedHash(random[1], 7));
}

// Fills a table with every key, then looks each one up and one absent key up
// per key; checks every answer and returns the comparisons made.
using Workload = std::function<std::size_t(const std::vector<std::string>&)>;

std::size_t SortedIdsWorkload(const std::vector<std::string>& keys) {
    SortedIds table;
    std::vector<SortedIds::Entry> entries;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        entries.push_back({keys[i], static_cast<std::uint32_t>(i)});
    }
    table.Assign(std::move(entries));
    EXPECT_EQ(table.Size(), keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i) {
        EXPECT_EQ(table.Find(keys[i]), i);
        EXPECT_EQ(table.Find(keys[i] + "!"), SortedIds::kAbsent);
    }
    return table.Comparisons();
}

std::size_t TextIdsWorkload(const std::vector<std::string>& keys) {
    TextIds table;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const auto [stored, value] = table.Insert(keys[i], static_cast<std::uint32_t>(i));
        EXPECT_EQ(stored, keys[i]);
        EXPECT_EQ(value, i);
    }
    EXPECT_EQ(table.Size(), keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i) {
        EXPECT_EQ(table.Find(keys[i]), i);
        EXPECT_EQ(table.Find(keys[i] + "!"), TextIds::kAbsent);
    }
    return table.Comparisons();
}

struct TableCase {
    const char* name;
    Workload workload;
};

void PrintTo(const TableCase& c, std::ostream* os) {
    *os << c.name;
}

class TextKeysCostTest : public ::testing::TestWithParam<TableCase> {};

TEST_P(TextKeysCostTest, ChosenKeysCostWhatRandomKeysCost) {
    const std::size_t chosen = GetParam().workload(quotes::test::CollidingKeys(kKeys));
    const std::size_t random = GetParam().workload(quotes::test::RandomKeys(kKeys));
    EXPECT_LE(static_cast<double>(chosen), kSmallFactor * static_cast<double>(random))
        << chosen << " comparisons on chosen keys, " << random << " on random keys";
    // A binary search's worth per operation, three operations per key (fill,
    // hit, miss), with room for a sort's and a balanced tree's constant.
    const double logarithmic = 3.0 * 3.0 * kKeys * std::log2(static_cast<double>(kKeys));
    EXPECT_LE(static_cast<double>(chosen), logarithmic);
}

INSTANTIATE_TEST_SUITE_P(Tables, TextKeysCostTest,
                         ::testing::Values(TableCase{"SortedIds", &SortedIdsWorkload},
                                           TableCase{"TextIds", &TextIdsWorkload}),
                         [](const auto& instance) { return std::string(instance.param.name); });

TEST(SortedIdsTest, KeepsTheFirstValueOfARepeatedKey) {
    SortedIds table;
    table.Assign({{"b", 3}, {"a", 2}, {"b", 1}, {"a", 4}, {"c", 5}});
    EXPECT_TRUE(table.HadRepeatedKeys());
    EXPECT_EQ(table.Size(), 3U);
    EXPECT_EQ(table.Find("a"), 2U);
    EXPECT_EQ(table.Find("b"), 3U);
    EXPECT_EQ(table.Find("c"), 5U);
    EXPECT_EQ(table.Find(""), SortedIds::kAbsent);
    EXPECT_EQ(table.Find("bb"), SortedIds::kAbsent);
    table.Assign({{"x", 1}, {"y", 1}});
    EXPECT_FALSE(table.HadRepeatedKeys());
    EXPECT_EQ(table.Find("a"), SortedIds::kAbsent);
    EXPECT_EQ(table.Find("y"), 1U);
}

TEST(TextIdsTest, KeepsTheFirstNumberAndItsOwnCopy) {
    TextIds table;
    std::string text = "urn:first";
    const auto first = table.Insert(text, 7);
    text = "urn:other";
    EXPECT_EQ(first.first, "urn:first");
    const auto again = table.Insert("urn:first", 9);
    EXPECT_EQ(again.second, 7U);
    EXPECT_EQ(again.first.data(), first.first.data());
    EXPECT_EQ(table.Find("urn:first"), 7U);
    EXPECT_EQ(table.Find("urn:other"), TextIds::kAbsent);
}

} // namespace
} // namespace base
