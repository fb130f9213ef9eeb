/*
 * Answers and failures wait in one queue in the order a test adds them, and MnGetQuotes takes them
 * from the front, so a step must be added before the request that is to receive it. Instrument
 * requests are counted and leave the queue alone.
 */
#include "tests/rates/ScriptedPriceService.h"

#include <utility>

#include <gtest/gtest.h>

#include "quotes/ServiceErrors.h"

namespace rates_test {

void ScriptedPriceService::Answer(quotes::ArrayOfMnQuote answer) {
    m_script.emplace_back(std::move(answer));
}

void ScriptedPriceService::Fail(const std::string& message) {
    m_script.emplace_back(Failure{message});
}

quotes::ArrayOfMnQuote ScriptedPriceService::MnGetQuotes(std::int32_t mnClassId) {
    // Recorded first, so requests that throw or overrun the script are listed too.
    m_requestedClasses.push_back(mnClassId);
    if (m_script.empty()) {
        ADD_FAILURE() << "request beyond the script";
        return {};
    }
    // The step leaves the queue before it is played, so a failure is thrown once and the next
    // request moves on.
    Step step = std::move(m_script.front());
    m_script.pop_front();
    if (const auto* failure = std::get_if<Failure>(&step)) {
        throw quotes::TransportError(failure->message);
    }
    return std::get<quotes::ArrayOfMnQuote>(std::move(step));
}

quotes::QuoteSlot
ScriptedPriceService::MnGetQuotesByInstrument(std::int32_t /*mnClassId*/,
                                              const std::string& /*instrumentId*/) {
    ++m_instrumentRequests;
    return nullptr;
}

} // namespace rates_test
