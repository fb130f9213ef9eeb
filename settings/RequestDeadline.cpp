/*
 * Wraps the whole number that kSetting yields in seconds, leaving the range check and the default
 * to kSetting.
 */
#include "settings/RequestDeadline.h"

namespace settings::RequestDeadline {

std::chrono::seconds Restore() {
    return std::chrono::seconds(kSetting.Get());
}

std::optional<std::chrono::seconds> ReadSeconds(QByteArrayView text) {
    const std::optional<int> seconds = kSetting.Parse(text);
    // Unusable text stays empty here; only Restore puts the default in.
    if (!seconds)
        return std::nullopt;
    return std::chrono::seconds(*seconds);
}

} // namespace settings::RequestDeadline
