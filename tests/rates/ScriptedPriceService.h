#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <variant>
#include <vector>

#include "quotes/mnPricesSoap.h"

namespace rates_test {

// A quote service that plays a script: each MnGetQuotes call takes the next
// step, an answer to return or a transport failure to throw. It records the
// class of each request; running out of steps fails the test.
class ScriptedPriceService : public quotes::mnPricesSoap {
public:
    void Answer(quotes::ArrayOfMnQuote answer);
    void Fail(const std::string& message);

    quotes::ArrayOfMnQuote MnGetQuotes(std::int32_t mnClassId) override;
    quotes::QuoteSlot MnGetQuotesByInstrument(std::int32_t mnClassId,
                                              const std::string& instrumentId) override;

    const std::vector<std::int32_t>& RequestedClasses() const { return m_requestedClasses; }
    int InstrumentRequests() const { return m_instrumentRequests; }
    std::size_t StepsLeft() const { return m_script.size(); }

private:
    struct Failure {
        std::string message;
    };
    using Step = std::variant<quotes::ArrayOfMnQuote, Failure>;

    std::deque<Step> m_script;
    std::vector<std::int32_t> m_requestedClasses;
    int m_instrumentRequests = 0;
};

} // namespace rates_test
