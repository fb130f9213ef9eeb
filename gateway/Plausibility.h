#pragma once

#include <string_view>

namespace gateway {

// Checks that catch a publisher's file read in the wrong units (a metal per
// gram read as per ounce is 31 times too small) or a figure garbled on the
// way, before it replaces a good set. Both throw RatesFileError.

// A rate outside 1e-6..1e7, which no currency or metal of the feed is.
void CheckPlausibleRate(std::string_view code, double rate);
// A rate that moved by more than a factor of three from the last good set.
void CheckPlausibleMove(std::string_view code, double previous, double next);

} // namespace gateway
