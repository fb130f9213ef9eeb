#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "quotes/mnQuote.h"

namespace quoteserver {

// The prices of quote class 1: 28 instruments whose mid prices move by a
// seeded random walk, one step per snapshot, so a run can be replayed.
class QuoteFeed {
public:
    static constexpr std::int32_t kQuoteClass = 1;

    explicit QuoteFeed(std::uint64_t seed);

    // Moves every price one step and returns the class's quotes in feed order;
    // other classes hold no instruments.
    std::vector<quotes::mnQuote> NextSnapshot(std::int32_t classId);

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

} // namespace quoteserver
