#pragma once

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "gateway/QuoteSource.h"
#include "quotes/mnQuote.h"

namespace gateway {

// The prices of quote class 1: 28 instruments whose mid prices move by a
// seeded random walk, one step per snapshot, so a run can be replayed.
class QuoteFeed {
public:
    static constexpr std::int32_t kQuoteClass = 1;

    explicit QuoteFeed(std::uint64_t seed);

    // Moves every price one step and returns the class's quotes in feed order;
    // other classes hold no instruments.
    std::vector<quotes::mnQuote> NextSnapshot(std::int32_t classId);

    // The instruments of class 1 in feed order.
    static const std::vector<std::string>& InstrumentIds();

private:
    struct Instrument {
        std::string id;
        double mid;
        double open;
        double high;
        double low;
    };

    quotes::mnQuote QuoteOf(const Instrument& instrument) const;

    std::mt19937_64 m_random;
    std::vector<Instrument> m_instruments;
};

// Quote precision as dealers show it: more decimals for small prices.
double RoundPrice(double price);

// The provenance of every answer of the simulated feed.
inline constexpr const char* kSimulatedProvenance = "simulated";

// The simulated feed as the server's source: every call moves the prices.
class SimulatedSource : public QuoteSource {
public:
    explicit SimulatedSource(std::uint64_t seed)
        : m_feed(seed) {}
    std::shared_ptr<const Snapshot> NextSnapshot(std::int32_t classId) override;
    std::string StatusJson() const override;

private:
    QuoteFeed m_feed;
};

} // namespace gateway
