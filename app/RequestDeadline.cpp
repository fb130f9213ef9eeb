#include "app/RequestDeadline.h"

#include <QSettings>
#include <QVariant>

#include "app/SavedSelection.h"

using namespace Qt::Literals::StringLiterals;

namespace RequestDeadline {

std::chrono::seconds Restore() {
    const QSettings store(QSettings::NativeFormat, QSettings::UserScope, u"CurrencyConverter"_s);
    return ReadSeconds(store.value(u"requestdeadline"_s)).value_or(kDefault);
}

std::optional<std::chrono::seconds> ReadSeconds(const QVariant& value) {
    // The same reading as the stored selection's: decimal digits only.
    const std::optional<int> number = SavedSelection::ReadIndex(value);
    if (!number || *number < 1 || *number > kLongest.count())
        return std::nullopt;
    return std::chrono::seconds(*number);
}

} // namespace RequestDeadline
