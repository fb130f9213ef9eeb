/*
 * Moves two list positions between memory and the settings file as decimal text. Restore reads the
 * file once and looks both keys up in that one copy, while SaveFrom and SaveTo each write a single
 * key. ReadIndex decides what text counts as a number.
 */
#include "app/SavedSelection.h"

#include <limits>

#include <QByteArray>

#include "app/SettingsFile.h"

namespace SavedSelection {

namespace {

constexpr QByteArrayView kFromKey = "curfrom";
constexpr QByteArrayView kToKey = "curto";

int Read(QByteArrayView content, QByteArrayView key, int fallback) {
    const std::optional<QByteArray> text = SettingsFile::Value(content, key);
    return text ? ReadIndex(*text).value_or(fallback) : fallback;
}

} // namespace

Selection Restore() {
    const QByteArray content = SettingsFile::Read();
    return {Read(content, kFromKey, kDefaultFrom), Read(content, kToKey, kDefaultTo)};
}

void SaveFrom(int index) {
    SettingsFile::Write(kFromKey, QByteArray::number(index));
}

void SaveTo(int index) {
    SettingsFile::Write(kToKey, QByteArray::number(index));
}

std::optional<int> ReadIndex(QByteArrayView text) {
    const qsizetype digitsFrom = text.startsWith('-') ? 1 : 0;
    // Empty text and a lone minus sign both end here, before the loop could take them for zero.
    if (text.size() == digitsFrom)
        return std::nullopt;
    // Digit by digit, so that no length of text can overflow the sum.
    constexpr long long kLimit = static_cast<long long>(std::numeric_limits<int>::max()) + 1;
    long long magnitude = 0;
    for (qsizetype i = digitsFrom; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9')
            return std::nullopt;
        magnitude = magnitude * 10 + (text[i] - '0');
        // The limit is 2147483648, one above the largest int, so that "-2147483648" still passes;
        // without the minus sign that magnitude is refused below.
        if (magnitude > kLimit)
            return std::nullopt;
    }
    const long long number = digitsFrom == 1 ? -magnitude : magnitude;
    if (number > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(number);
}

} // namespace SavedSelection
