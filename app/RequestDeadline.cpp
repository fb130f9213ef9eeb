/*
 * Restore looks the value up and ReadSeconds parses and range-checks it, so that missing,
 * malformed and out-of-range text all end as kDefault.
 */
#include "app/RequestDeadline.h"

#include <QByteArray>

#include "app/SavedSelection.h"
#include "app/SettingsFile.h"

namespace RequestDeadline {

std::chrono::seconds Restore() {
    const std::optional<QByteArray> text =
        SettingsFile::Value(SettingsFile::Read(), "requestdeadline");
    return text ? ReadSeconds(*text).value_or(kDefault) : kDefault;
}

std::optional<std::chrono::seconds> ReadSeconds(QByteArrayView text) {
    // The same reading as the stored selection's: decimal digits only.
    const std::optional<int> number = SavedSelection::ReadIndex(text);
    // Zero and negative numbers pass ReadIndex, so the lower bound is checked here.
    if (!number || *number < 1 || *number > kLongest.count())
        return std::nullopt;
    return std::chrono::seconds(*number);
}

} // namespace RequestDeadline
