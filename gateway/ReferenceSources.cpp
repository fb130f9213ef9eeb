/*
 * Serves two publishers as one source: for the quote class, NextSnapshot takes metals from one and
 * everything else from the other. Either may be without rates, which leaves its slots empty; both
 * missing raises NoRatesError. The last combination is kept under m_mutex.
 */
#include "gateway/ReferenceSources.h"

#include "gateway/QuoteFeed.h"

namespace gateway {

namespace {

bool IsMetalInstrument(const std::string& id) {
    return id.find("XAU") != std::string::npos || id.find("XAG") != std::string::npos;
}

// A source's snapshot, or null when it has nothing to serve yet.
std::shared_ptr<const Snapshot> SnapshotOf(PublisherSource& source, std::int32_t classId) {
    try {
        return source.NextSnapshot(classId);
    } catch (const NoRatesError&) {
        return nullptr;
    }
}

// Returns a reference, so the empty slot is static to outlive the call.
const SourceSlot& SlotOf(const std::shared_ptr<const Snapshot>& snapshot, std::size_t at) {
    static const SourceSlot none;
    return snapshot != nullptr && at < snapshot->slots.size() ? snapshot->slots[at] : none;
}

} // namespace

ReferenceSources::ReferenceSources(std::unique_ptr<EcbSource> ecb, std::unique_ptr<NbuSource> nbu)
    : m_ecb(std::move(ecb))
    , m_nbu(std::move(nbu)) {}

void ReferenceSources::StartFetching() {
    m_ecb->StartFetching();
    m_nbu->StartFetching();
}

std::shared_ptr<const Snapshot> ReferenceSources::NextSnapshot(std::int32_t classId) {
    const std::shared_ptr<const Snapshot> fromEcb = SnapshotOf(*m_ecb, classId);
    const std::shared_ptr<const Snapshot> fromNbu = SnapshotOf(*m_nbu, classId);
    if (fromEcb == nullptr && fromNbu == nullptr) {
        throw NoRatesError(kNoRatesMessage);
    }
    // Other classes are not combined: the first source that has a snapshot answers whole.
    if (classId != QuoteFeed::kQuoteClass) {
        return fromEcb != nullptr ? fromEcb : fromNbu;
    }
    std::lock_guard lock(m_mutex);
    // Compares pointers, not contents. Holding the two old snapshots keeps their addresses from
    // being reused, so equal pointers do mean the same snapshots.
    if (m_combined != nullptr && fromEcb == m_fromEcb && fromNbu == m_fromNbu) {
        return m_combined;
    }
    const std::vector<std::string>& ids = QuoteFeed::InstrumentIds();
    auto combined = std::make_shared<Snapshot>();
    for (std::size_t at = 0; at < ids.size(); ++at) {
        // There is no fallback to the other source when the chosen one has no price.
        combined->slots.push_back(SlotOf(IsMetalInstrument(ids[at]) ? fromNbu : fromEcb, at));
    }
    for (const auto& part : {fromEcb, fromNbu}) {
        // The separator goes in only between two texts, not before the first.
        if (part != nullptr && !part->provenance.empty()) {
            combined->provenance += (combined->provenance.empty() ? "" : "; ") + part->provenance;
        }
    }
    m_combined = std::move(combined);
    m_fromEcb = fromEcb;
    m_fromNbu = fromNbu;
    return m_combined;
}

std::string ReferenceSources::StatusJson() const {
    return R"({"sources":[)" + m_ecb->StatusEntry() + "," + m_nbu->StatusEntry() + "]}";
}

} // namespace gateway
