#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "gateway/EcbSource.h"
#include "gateway/NbuSource.h"
#include "gateway/QuoteSource.h"

namespace gateway {

// The gateway's prices from official daily sources: the central bank's euro
// rates for the paper currencies and the National Bank of Ukraine's metals,
// each fetched, cached and served on its own, so that one failing never
// touches the other. A source with no good set leaves its instruments empty;
// only with neither is there nothing to serve (NoRatesError).
class ReferenceSources : public QuoteSource {
public:
    ReferenceSources(std::unique_ptr<EcbSource> ecb, std::unique_ptr<NbuSource> nbu);

    // Starts both fetch threads.
    void StartFetching();

    std::shared_ptr<const Snapshot> NextSnapshot(std::int32_t classId) override;
    std::string StatusJson() const override;
    // Each call takes the locks it needs and no more.
    bool GuardsItself() const override { return true; }

    EcbSource& ecb() { return *m_ecb; }
    NbuSource& nbu() { return *m_nbu; }

private:
    std::unique_ptr<EcbSource> m_ecb;
    std::unique_ptr<NbuSource> m_nbu;

    std::mutex m_mutex;
    // The snapshot last handed out and the two it was made of.
    std::shared_ptr<const Snapshot> m_combined;
    std::shared_ptr<const Snapshot> m_fromEcb;
    std::shared_ptr<const Snapshot> m_fromNbu;
};

} // namespace gateway
