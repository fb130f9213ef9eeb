/*
 * Builds quote records in memory: every record is a separate allocation with its id, bid and ask
 * set, and a list keeps repeated ids as separate records.
 */
#include "tests/rates/TestQuotes.h"

#include <memory>

namespace rates_test {

quotes::QuoteSlot MakeQuote(const std::string& id, double bid, double ask) {
    auto quote = std::make_shared<quotes::mnQuote>();
    quote->MnInstrumentid = id;
    quote->MnBid = bid;
    quote->MnAsk = ask;
    return quote;
}

quotes::ArrayOfMnQuote MakeQuotes(std::initializer_list<std::pair<std::string, double>> bids) {
    quotes::ArrayOfMnQuote snapshot;
    for (const auto& [id, bid] : bids) {
        snapshot.push_back(MakeQuote(id, bid));
    }
    return snapshot;
}

} // namespace rates_test
