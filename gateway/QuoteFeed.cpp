/*
 * Walks a fixed table of opening prices at random and turns each step into quotes. The feed keeps
 * unrounded mids and their extremes between calls; spread and rounding touch only the copies it
 * hands out, so rounding never feeds back into the walk. SimulatedSource wraps those copies as a
 * Snapshot. Nothing here locks, so calls must come one at a time.
 */
#include "gateway/QuoteFeed.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <memory>
#include <utility>

namespace gateway {

namespace {

// Opening mid prices, roughly where the markets stood recently.
const std::pair<const char*, double> kOpeningPrices[] = {
    {"EURUSD", 1.0850}, {"GBPUSD", 1.2650}, {"USDJPY", 149.50}, {"USDCHF", 0.8820},
    {"USDCAD", 1.3550}, {"AUDUSD", 0.6550}, {"NZDUSD", 0.6050}, {"USDHKD", 7.8150},
    {"USDMXN", 17.200}, {"USDNOK", 10.750}, {"USDPLN", 4.0200}, {"USDSEK", 10.450},
    {"USDSGD", 1.3450}, {"USDTRY", 29.500}, {"USDZAR", 18.600}, {"XAUUSD", 2035.0},
    {"XAGUSD", 23.100}, {"EURGBP", 0.8580}, {"EURJPY", 162.20}, {"EURCHF", 0.9570},
    {"GBPJPY", 189.10}, {"EURCAD", 1.4700}, {"AUDJPY", 97.900}, {"EURAUD", 1.6560},
    {"CHFJPY", 169.50}, {"GBPCHF", 1.1160}, {"EURNOK", 11.660}, {"EURSEK", 11.340},
};

// Relative size of one random-walk step and of the bid/ask spread.
constexpr double kStepVolatility = 0.0002;
constexpr double kRelativeSpread = 0.00015;
constexpr double kHalf = 0.5;

} // namespace

double RoundPrice(double price) {
    constexpr double kSmallPriceLimit = 20.0;
    constexpr double kMediumPriceLimit = 500.0;
    // A price on a limit takes the coarser scale: 19.99 keeps four decimals, 20.0 three and 500.0
    // two.
    const double scale = price < kSmallPriceLimit    ? 10000.0
                         : price < kMediumPriceLimit ? 1000.0
                                                     : 100.0;
    return std::round(price * scale) / scale;
}

const std::vector<std::string>& QuoteFeed::InstrumentIds() {
    // Built once, from the table the constructor also walks, so both share one order.
    static const std::vector<std::string> ids = [] {
        std::vector<std::string> list;
        for (const auto& [id, price] : kOpeningPrices) {
            list.emplace_back(id);
        }
        return list;
    }();
    return ids;
}

QuoteFeed::QuoteFeed(std::uint64_t seed)
    : m_random(seed) {
    for (const auto& [id, price] : kOpeningPrices) {
        m_instruments.push_back(Instrument{id, price, price, price, price});
    }
}

std::vector<quotes::mnQuote> QuoteFeed::NextSnapshot(std::int32_t classId) {
    std::vector<quotes::mnQuote> snapshot;
    // Returns before a random number is drawn, so asking for another class leaves the replay
    // undisturbed.
    if (classId != kQuoteClass) {
        return snapshot;
    }
    std::normal_distribution<double> step(0.0, kStepVolatility);
    for (Instrument& instrument : m_instruments) {
        // The exponential keeps the mid above zero whatever is drawn; a draw of 0.0002 takes
        // 1.0850 to about 1.0852.
        instrument.mid *= std::exp(step(m_random));
        instrument.high = std::max(instrument.high, instrument.mid);
        instrument.low = std::min(instrument.low, instrument.mid);
        snapshot.push_back(QuoteOf(instrument));
    }
    return snapshot;
}

quotes::mnQuote QuoteFeed::QuoteOf(const Instrument& instrument) const {
    // For a mid of 1.0850 this is about 0.00008, which gives 1.0849 bid and 1.0851 ask.
    const double halfSpread = instrument.mid * kRelativeSpread * kHalf;
    quotes::mnQuote quote;
    quote.MnInstrumentid = instrument.id;
    quote.MnBid = RoundPrice(instrument.mid - halfSpread);
    quote.MnAsk = RoundPrice(instrument.mid + halfSpread);
    quote.MnHigh = RoundPrice(instrument.high);
    quote.MnLow = RoundPrice(instrument.low);
    // The close is the table's opening price, the same for the whole run.
    quote.MnClose = RoundPrice(instrument.open);
    return quote;
}

std::shared_ptr<const Snapshot> SimulatedSource::NextSnapshot(std::int32_t classId) {
    std::vector<quotes::mnQuote> quotes = m_feed.NextSnapshot(classId);
    // A new object each time, since the prices have moved; another class gets no slots but the
    // same provenance.
    auto snapshot = std::make_shared<Snapshot>();
    snapshot->slots.assign(std::make_move_iterator(quotes.begin()),
                           std::make_move_iterator(quotes.end()));
    // Every price is made up, and the window must be able to say so.
    snapshot->provenance = kSimulatedProvenance;
    return snapshot;
}

std::string SimulatedSource::StatusJson() const {
    return R"({"sources":[{"source":"simulated"}]})";
}

} // namespace gateway
