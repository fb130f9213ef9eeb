#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace base {

// Tables keyed by text from outside: ids, names and namespace URIs of an
// answer. Both keep their keys in order, so that a lookup costs a binary
// search whatever the keys are; a hash table's worst case would depend on
// keys that the answer chooses. Both count their key comparisons, which the
// tests and the benchmark compare between chosen and random keys.

// Built once from all its entries, then only read: one block, no node per key.
class SortedIds {
public:
    static constexpr std::uint32_t kAbsent = UINT32_MAX;

    // Keys point into text that outlives the table.
    struct Entry {
        std::string_view key;
        std::uint32_t value;
    };

    // Replaces the contents; of entries with equal keys, the first one's value
    // is kept. Sorting is O(n log n) comparisons whatever the keys.
    void Assign(std::vector<Entry> entries);
    // The value of key, or kAbsent.
    std::uint32_t Find(std::string_view key) const;
    std::size_t Size() const;
    // True when the last Assign was given some key more than once.
    bool HadRepeatedKeys() const;
    std::size_t Comparisons() const;

private:
    bool Less(std::string_view a, std::string_view b) const;

    std::vector<Entry> m_entries;
    bool m_repeated = false;
    mutable std::size_t m_comparisons = 0;
};

// Texts gathered one at a time, each under the number given when it was first
// inserted. The table keeps its own copy of each text, which stays in place.
class TextIds {
public:
    static constexpr std::uint32_t kAbsent = UINT32_MAX;

    TextIds();
    TextIds(const TextIds&) = delete;
    TextIds& operator=(const TextIds&) = delete;

    // The number of text, or kAbsent.
    std::uint32_t Find(std::string_view text) const;
    // Adds text under value unless it is there; the stored copy and its number.
    std::pair<std::string_view, std::uint32_t> Insert(std::string_view text, std::uint32_t value);
    std::size_t Size() const;
    std::size_t Comparisons() const;

private:
    struct CountingLess {
        using is_transparent = void;
        bool operator()(std::string_view a, std::string_view b) const;
        std::size_t* count;
    };

    std::size_t m_comparisons = 0;
    std::map<std::string, std::uint32_t, CountingLess> m_ids;
};

} // namespace base
