#include "settings/SavedSelection.h"

#include <QByteArray>

#include "settings/SettingsFile.h"

namespace settings::SavedSelection {

Selection Restore() {
    // One read serves both values, so they come from the same state of the file.
    const QByteArray content = SettingsFile::Read();
    return {kFrom.ReadFrom(content), kTo.ReadFrom(content)};
}

void SaveFrom(int index) {
    kFrom.Set(index);
}

void SaveTo(int index) {
    kTo.Set(index);
}

std::optional<int> ReadIndex(QByteArrayView text) {
    // Parse uses only the range, which kFrom and kTo share, so this answer holds for both keys.
    return kFrom.Parse(text);
}

} // namespace settings::SavedSelection
