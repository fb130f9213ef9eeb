/*
 * Keeps two snapshots and renews them through one request helper, so that a refresh costs one
 * request and the former current snapshot becomes the previous one.
 */
#include "rates/QuoteBook.h"

#include <stdexcept>
#include <utility>

#include "BuildSettings.h"
#include "quotes/mnPricesSoap.h"

namespace rates {

// m_previous copies m_current, so m_current must stay declared first in the class.
QuoteBook::QuoteBook(std::shared_ptr<quotes::mnPricesSoap> service, FailurePolicy onFailure)
    : m_service(std::move(service))
    , m_onFailure(std::move(onFailure))
    , m_current(std::make_shared<const quotes::ArrayOfMnQuote>())
    , m_previous(m_current) {
    if (!m_service) {
        throw std::invalid_argument("QuoteBook needs a price service");
    }
    if (!m_onFailure) {
        throw std::invalid_argument("QuoteBook needs a failure policy");
    }
}

void QuoteBook::FillQuoteBook() {
    m_previous = RequestSnapshot();
    m_current = RequestSnapshot();
}

void QuoteBook::FetchQuotes() {
    // With A previous and B current, this makes A current and B previous; the request below then
    // replaces A.
    std::swap(m_current, m_previous);
    // An empty snapshot that was previous is not replaced; the next call
    // swaps it back out.
    if (m_current->empty()) {
        return;
    }
    try {
        // The assignment happens only after the request has returned, so a failure leaves the
        // exchanged snapshot in place.
        m_current = RequestSnapshot();
    } catch (const std::exception& error) {
        m_onFailure(error);
    }
}

quotes::QuoteSnapshot QuoteBook::RequestSnapshot() {
    return std::make_shared<const quotes::ArrayOfMnQuote>(m_service->MnGetQuotes(kQuoteClass));
}

std::string ConnectionMessage() {
    return std::string("Unable to connect Zorvel server Price list, please contact : ") +
           product::kSupportEmail;
}

} // namespace rates
