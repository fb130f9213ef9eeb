/*
 * Turns the stored text of a setting into a checked int and back. Get reads the file and hands its
 * content to ReadFrom, which looks up the key and passes the text to Parse; several settings can
 * share one read by calling ReadFrom themselves. Set does not check the range, so a value outside
 * it is written and then read back as the default.
 */
#include "settings/SettingValue.h"

#include <limits>

#include <QByteArray>

#include "settings/SettingsFile.h"

namespace settings {

namespace {

std::optional<int> ReadDecimal(QByteArrayView text) {
    const qsizetype digitsFrom = text.startsWith('-') ? 1 : 0;
    // Refuses both an empty text and a lone minus sign.
    if (text.size() == digitsFrom)
        return std::nullopt;
    // Digit by digit, so that no length of text can overflow the sum.
    constexpr long long kLimit = static_cast<long long>(std::numeric_limits<int>::max()) + 1;
    long long magnitude = 0;
    for (qsizetype i = digitsFrom; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9')
            return std::nullopt;
        magnitude = magnitude * 10 + (text[i] - '0');
        // The limit is 2147483648, one above the largest int, so that "-2147483648" gets through;
        // line by line the sum stays far below what a long long holds.
        if (magnitude > kLimit)
            return std::nullopt;
    }
    const long long number = digitsFrom == 1 ? -magnitude : magnitude;
    // Without a minus sign, 2147483648 passed the loop and is refused here.
    if (number > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(number);
}

} // namespace

QByteArrayView SettingValue<int>::Key() const {
    return m_key;
}

int SettingValue<int>::Default() const {
    return m_default;
}

IntRange SettingValue<int>::Range() const {
    return m_range;
}

std::optional<int> SettingValue<int>::Parse(QByteArrayView text) const {
    const std::optional<int> number = ReadDecimal(text);
    if (!number || *number < m_range.lowest || *number > m_range.highest)
        return std::nullopt;
    return number;
}

int SettingValue<int>::ReadFrom(QByteArrayView content) const {
    const std::optional<QByteArray> text = SettingsFile::Value(content, m_key);
    return text ? Parse(*text).value_or(m_default) : m_default;
}

int SettingValue<int>::Get() const {
    return ReadFrom(SettingsFile::Read());
}

bool SettingValue<int>::Set(int value) const {
    return SettingsFile::Write(m_key, QByteArray::number(value));
}

} // namespace settings
