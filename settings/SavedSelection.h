#pragma once

#include <limits>
#include <optional>

#include <QByteArrayView>

#include "settings/SettingValue.h"

// The source and target currencies chosen last, kept per user in the
// "curfrom" and "curto" values of the settings file, as zero-based positions
// in the selectors' list. Restored once at start-up and saved by each change
// of a selector; nothing here ever reports a failure.
namespace settings::SavedSelection {

inline constexpr int kDefaultFrom = 3; // EUR
inline constexpr int kDefaultTo = 14;  // USD

// An index outside the list is kept as stored: the selector then shows no
// currency.
inline constexpr IntRange kAnyIndex{std::numeric_limits<int>::min(),
                                    std::numeric_limits<int>::max()};
inline constexpr SettingValue<int> kFrom{"curfrom", kDefaultFrom, kAnyIndex};
inline constexpr SettingValue<int> kTo{"curto", kDefaultTo, kAnyIndex};

struct Selection {
    int from = kDefaultFrom;
    int to = kDefaultTo;
};

// Each value on its own falls back to its default when it cannot be read.
Selection Restore();

// Failures are ignored. The rest of the file, comments included, is kept.
void SaveFrom(int index);
void SaveTo(int index);

// A stored index, read as any whole-number setting is.
std::optional<int> ReadIndex(QByteArrayView text);

} // namespace settings::SavedSelection
