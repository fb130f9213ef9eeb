#pragma once

#include <string_view>

namespace gateway {

// Checks that a published rate can be right, whichever publisher sent it.
// Both throw RatesFileError, naming the code and the figures.

// A rate (units of a currency per unit of the base, or a price) outside
// 1e-6..1e7 is a misprint or a scaling fault: no currency or metal is quoted
// there, and a smaller figure would round to a served zero.
void CheckPlausibleRate(std::string_view code, double rate);

// No rate of a day moves by more than a factor of three from the day before;
// a move that large is a unit change (per gram instead of per ounce, a
// redenomination) or a wrong figure.
void CheckPlausibleMove(std::string_view code, double previous, double next);

} // namespace gateway
