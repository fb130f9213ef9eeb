#include "gateway/Plausibility.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "gateway/ReferenceRates.h"

namespace gateway {

namespace {

constexpr double kLeastRate = 1e-6;
constexpr double kMostRate = 1e7;
// Markets never move this far from one day to the next; a change of units does.
constexpr double kMostMove = 3.0;

std::string Figure(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", value);
    return text;
}

} // namespace

void CheckPlausibleRate(std::string_view code, double rate) {
    if (!std::isfinite(rate) || rate < kLeastRate || rate > kMostRate) {
        throw RatesFileError("the rate of " + std::string(code) + " (" + Figure(rate) +
                             ") is out of range");
    }
}

void CheckPlausibleMove(std::string_view code, double previous, double next) {
    CheckPlausibleRate(code, next);
    if (previous > 0.0 && (next > previous * kMostMove || next * kMostMove < previous)) {
        throw RatesFileError("the price of " + std::string(code) + " moved from " +
                             Figure(previous) + " to " + Figure(next) +
                             ", more than a factor of three");
    }
}

} // namespace gateway
