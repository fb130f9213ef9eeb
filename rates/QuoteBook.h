#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "quotes/RatesProvenance.h"
#include "quotes/mnQuote.h"

namespace quotes {
class mnPricesSoap;
}

namespace rates {

// The two latest answers of the quote server: the current one, from which
// rates and the board are computed, and the one before it, for the board's
// change column. Snapshots are shared and immutable, so exchanging them moves
// references only.
class QuoteBook {
public:
    // Runs when a request of FetchQuotes fails, with the error, after the
    // snapshots have been exchanged. The window shows the connection message
    // and asks the application to end.
    using FailurePolicy = std::function<void(const std::exception&)>;

    // Where the prices of the answer just received come from, as its
    // service said (PriceServiceProxy::lastRatesProvenance).
    using ProvenanceSource = std::function<std::optional<quotes::RatesProvenance>()>;

    // The one quote class ever asked for.
    static constexpr std::int32_t kQuoteClass = 1;

    // Both snapshots start empty. Throws std::invalid_argument for a null
    // service or an empty policy. Without a provenance source no snapshot
    // has a provenance.
    QuoteBook(std::shared_ptr<quotes::mnPricesSoap> service, FailurePolicy onFailure,
              ProvenanceSource provenance = {});

    // Two requests, previous then current. Failures reach the caller.
    void FillQuoteBook();

    // Exchanges the snapshots, then asks for a new current one unless the
    // current slot is now empty. A failed request runs the failure policy and
    // goes no further; the snapshots stay exchanged.
    void FetchQuotes();

    const quotes::QuoteSnapshot& CurrentQuotes() const { return m_current; }
    const quotes::QuoteSnapshot& PreviousQuotes() const { return m_previous; }
    // The provenance that came with the current snapshot; it moves with it.
    const std::optional<quotes::RatesProvenance>& CurrentProvenance() const {
        return m_currentProvenance;
    }

private:
    // A snapshot and the provenance that came with it.
    struct Answer {
        quotes::QuoteSnapshot quotes;
        std::optional<quotes::RatesProvenance> provenance;
    };
    Answer RequestSnapshot();

    std::shared_ptr<quotes::mnPricesSoap> m_service;
    FailurePolicy m_onFailure;
    ProvenanceSource m_provenance;
    quotes::QuoteSnapshot m_current;
    quotes::QuoteSnapshot m_previous;
    std::optional<quotes::RatesProvenance> m_currentProvenance;
    std::optional<quotes::RatesProvenance> m_previousProvenance;
};

// The text of the connection message, ending in the support address.
std::string ConnectionMessage();

} // namespace rates
