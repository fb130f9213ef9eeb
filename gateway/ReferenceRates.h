#pragma once

#include <functional>
#include <map>
#include <stdexcept>
#include <string>

namespace gateway {

// One day's euro reference rates: the publication date (YYYY-MM-DD) and how
// many units of each currency one euro buys. Keys come from outside, so they
// live in sorted maps, whose cost does not depend on what they are.
struct ReferenceRates {
    std::string date;
    std::map<std::string, double, std::less<>> perEuro;
    // The rates of perEuro that a later set lacked and that were kept from
    // an earlier one, with the date of each; every other rate is of date.
    std::map<std::string, std::string, std::less<>> olderDates;
};

// A rates file that cannot be used; what() says why in a few words.
class RatesFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace gateway
