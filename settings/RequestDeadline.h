#pragma once

#include <chrono>
#include <optional>

#include <QByteArrayView>

#include "base/Deadlines.h"
#include "settings/SettingValue.h"

// The longest a request to the quote server may take, however steadily its
// answer arrives: the "requestdeadline" value of the settings file, in whole
// seconds. A user on a slow line may raise it.
namespace settings::RequestDeadline {

inline constexpr std::chrono::seconds kDefault = base::kDefaultRequestDeadline;
inline constexpr std::chrono::seconds kLongest = base::kLongestRequestDeadline;

inline constexpr SettingValue<int> kSetting{"requestdeadline", static_cast<int>(kDefault.count()),
                                            IntRange{1, static_cast<int>(kLongest.count())}};

// The stored deadline, or the default when there is none or it is unusable.
std::chrono::seconds Restore();

// A stored value is usable as a decimal number of seconds from 1 to kLongest.
std::optional<std::chrono::seconds> ReadSeconds(QByteArrayView text);

} // namespace settings::RequestDeadline
