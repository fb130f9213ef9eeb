#pragma once

#include <initializer_list>
#include <string>
#include <utility>

#include "quotes/mnQuote.h"

namespace rates_test {

quotes::QuoteSlot MakeQuote(const std::string& id, double bid, double ask = 0.0);

// A snapshot of (id, bid) records in the given order; the asks are left 0.
quotes::ArrayOfMnQuote MakeQuotes(std::initializer_list<std::pair<std::string, double>> bids);

} // namespace rates_test
