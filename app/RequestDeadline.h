#pragma once

#include <chrono>
#include <optional>

#include <QByteArrayView>

#include "quotes/HttpTransport.h"

// The longest a request to the quote server may take, however steadily its
// answer arrives: the "requestdeadline" value of the CurrencyConverter
// settings file, in whole seconds. A user on a slow line may raise it.
namespace RequestDeadline {

inline constexpr std::chrono::seconds kDefault = quotes::kDefaultRequestDeadline;
inline constexpr std::chrono::seconds kLongest = quotes::kLongestRequestDeadline;

// The stored deadline, or the default when there is none or it is unusable.
std::chrono::seconds Restore();

// A stored value is usable as a decimal number of seconds from 1 to kLongest.
std::optional<std::chrono::seconds> ReadSeconds(QByteArrayView text);

} // namespace RequestDeadline
