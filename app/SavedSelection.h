#pragma once

#include <optional>

#include <QByteArrayView>

// The source and target currencies chosen last, kept per user in the
// "curfrom" and "curto" values of the CurrencyConverter settings file, as
// zero-based positions in the selectors' list. Restored once at start-up and
// saved by each change of a selector; nothing here ever reports a failure.
namespace SavedSelection {

inline constexpr int kDefaultFrom = 3; // EUR
inline constexpr int kDefaultTo = 14;  // USD

struct Selection {
    int from = kDefaultFrom;
    int to = kDefaultTo;
};

// Each value on its own falls back to its default when it cannot be read.
// An index outside the list is returned as stored: the selector then shows
// no currency.
Selection Restore();

// Failures are ignored. The rest of the file, comments included, is kept.
void SaveFrom(int index);
void SaveTo(int index);

// A stored value is readable only as a decimal 32-bit integer: an optional
// minus sign and digits, nothing else.
std::optional<int> ReadIndex(QByteArrayView text);

} // namespace SavedSelection
