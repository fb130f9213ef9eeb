/*
 * Refuses rates that cannot be right by throwing RatesFileError, with the figures in the text for
 * the log. The move check runs the range check first, so a caller with an earlier price needs only
 * the one call.
 */
#include "gateway/Plausibility.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "gateway/ReferenceRates.h"

namespace gateway {

namespace {

constexpr double kLowestRate = 1e-6;
constexpr double kHighestRate = 1e7;
constexpr double kLargestMove = 3.0;

std::string Figure(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", value);
    return text;
}

} // namespace

void CheckPlausibleRate(std::string_view code, double rate) {
    // Written so that a NaN fails too.
    if (!(rate >= kLowestRate && rate <= kHighestRate)) {
        throw RatesFileError("the rate of " + std::string(code) + " (" + Figure(rate) +
                             ") is outside " + Figure(kLowestRate) + " to " + Figure(kHighestRate));
    }
}

void CheckPlausibleMove(std::string_view code, double previous, double next) {
    CheckPlausibleRate(code, next);
    // Both directions are tested by multiplying, so nothing is divided by a price: from 30,
    // anything from 10 to 90 passes, both ends included.
    if (!(next <= previous * kLargestMove && next * kLargestMove >= previous)) {
        throw RatesFileError("the rate of " + std::string(code) + " moved from " +
                             Figure(previous) + " to " + Figure(next) + ", more than a factor of " +
                             Figure(kLargestMove));
    }
}

} // namespace gateway
