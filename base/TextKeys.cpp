/*
 * Two tables from text to a number: SortedIds sorts a whole batch and answers by binary search in
 * a vector, while TextIds grows an ordered map as texts arrive. Ordering comparisons go through a
 * counter that changes even in const lookups, so threads sharing a table need a lock.
 */
#include "base/TextKeys.h"

#include <algorithm>

namespace base {

void SortedIds::Assign(std::vector<Entry> entries) {
    // Stable, so that the first of equal keys stays in front; a merge sort,
    // which keys that come nearly in order (id1, id2...) serve well.
    std::stable_sort(entries.begin(), entries.end(),
                     [this](const Entry& a, const Entry& b) { return Less(a.key, b.key); });
    // Equal keys are neighbours after the sort, and unique keeps the first of each run: b=1, a=2,
    // b=3 ends as a=2, b=1 with the repeat flagged.
    const auto end = std::unique(entries.begin(), entries.end(),
                                 [](const Entry& a, const Entry& b) { return a.key == b.key; });
    m_repeated = end != entries.end();
    entries.erase(end, entries.end());
    m_entries = std::move(entries);
}

std::uint32_t SortedIds::Find(std::string_view key) const {
    const auto found = std::lower_bound(
        m_entries.begin(), m_entries.end(), key,
        [this](const Entry& entry, std::string_view wanted) { return Less(entry.key, wanted); });
    // The key found is not less than the wanted one, so equality needs only the opposite test.
    if (found == m_entries.end() || Less(key, found->key)) {
        return kAbsent;
    }
    return found->value;
}

std::size_t SortedIds::Size() const {
    return m_entries.size();
}

bool SortedIds::HadRepeatedKeys() const {
    return m_repeated;
}

std::size_t SortedIds::Comparisons() const {
    return m_comparisons;
}

bool SortedIds::Less(std::string_view a, std::string_view b) const {
    ++m_comparisons;
    return a < b;
}

// The comparator holds the address of this object's counter, which a copied map would go on using;
// hence the deleted copies.
TextIds::TextIds()
    : m_ids(CountingLess{&m_comparisons}) {}

std::uint32_t TextIds::Find(std::string_view text) const {
    const auto found = m_ids.find(text);
    return found == m_ids.end() ? kAbsent : found->second;
}

std::pair<std::string_view, std::uint32_t> TextIds::Insert(std::string_view text,
                                                           std::uint32_t value) {
    auto at = m_ids.lower_bound(text);
    // One search serves both as the test for presence and as the insertion hint. The view returned
    // points into the map's own key, which later insertions do not move.
    if (at == m_ids.end() || m_ids.key_comp()(text, at->first)) {
        at = m_ids.emplace_hint(at, std::string(text), value);
    }
    return {at->first, at->second};
}

std::size_t TextIds::Size() const {
    return m_ids.size();
}

std::size_t TextIds::Comparisons() const {
    return m_comparisons;
}

bool TextIds::CountingLess::operator()(std::string_view a, std::string_view b) const {
    ++*count;
    return a < b;
}

} // namespace base
