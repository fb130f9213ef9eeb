#pragma once

#include <functional>
#include <map>
#include <stdexcept>
#include <string>

namespace gateway {

// One day's euro reference rates: the publication date (YYYY-MM-DD) and how
// many units of each currency one euro buys. Keys come from outside, so they
// live in a sorted map, whose cost does not depend on what they are.
struct ReferenceRates {
    std::string date;
    std::map<std::string, double, std::less<>> perEuro;
};

// A rates file that cannot be used; what() says why in a few words.
class RatesFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace gateway
