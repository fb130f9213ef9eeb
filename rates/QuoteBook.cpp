/*
 * Keeps the two latest answers of the price service, each with the provenance that came with it.
 * FillQuoteBook and FetchQuotes both go through RequestSnapshot, which makes the service call and
 * then asks the provenance source. A snapshot and its provenance are assigned or swapped together;
 * a change that moves only one would label prices with another answer's origin.
 */
#include "rates/QuoteBook.h"

#include <stdexcept>
#include <utility>

#include "BuildSettings.h"
#include "quotes/mnPricesSoap.h"

namespace rates {

QuoteBook::QuoteBook(std::shared_ptr<quotes::mnPricesSoap> service, FailurePolicy onFailure,
                     ProvenanceSource provenance)
    : m_service(std::move(service))
    , m_onFailure(std::move(onFailure))
    , m_provenance(std::move(provenance))
    , m_current(std::make_shared<const quotes::ArrayOfMnQuote>())
    , m_previous(m_current) {
    // The members are tested because the parameters have been moved from by now.
    if (!m_service) {
        throw std::invalid_argument("QuoteBook needs a price service");
    }
    if (!m_onFailure) {
        throw std::invalid_argument("QuoteBook needs a failure policy");
    }
}

void QuoteBook::FillQuoteBook() {
    Answer first = RequestSnapshot();
    m_previous = std::move(first.quotes);
    m_previousProvenance = std::move(first.provenance);
    // If this request throws, previous already holds the new answer while current is untouched.
    Answer second = RequestSnapshot();
    m_current = std::move(second.quotes);
    m_currentProvenance = std::move(second.provenance);
}

void QuoteBook::FetchQuotes() {
    // With current B and previous A, success ends with C and B; a failure leaves A current and B
    // previous.
    std::swap(m_current, m_previous);
    std::swap(m_currentProvenance, m_previousProvenance);
    // An empty snapshot that was previous is not replaced; the next call
    // swaps it back out.
    if (m_current->empty()) {
        return;
    }
    try {
        // Received into a local first, so a throw leaves the current snapshot and its provenance
        // matched.
        Answer answer = RequestSnapshot();
        m_current = std::move(answer.quotes);
        m_currentProvenance = std::move(answer.provenance);
    } catch (const std::exception& error) {
        m_onFailure(error);
    }
}

QuoteBook::Answer QuoteBook::RequestSnapshot() {
    Answer answer{
        std::make_shared<const quotes::ArrayOfMnQuote>(m_service->MnGetQuotes(kQuoteClass)), {}};
    if (m_provenance) {
        answer.provenance = m_provenance();
    }
    return answer;
}

std::string ConnectionMessage() {
    return std::string("Unable to connect Zorvel server Price list, please contact : ") +
           product::kSupportEmail;
}

} // namespace rates
