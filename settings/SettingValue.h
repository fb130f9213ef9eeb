#pragma once

#include <optional>

#include <QByteArrayView>

namespace settings {

// The values a setting accepts, both ends included.
struct IntRange {
    int lowest = 0;
    int highest = 0;
};

template <class T>
class SettingValue;

// One whole-number value of the settings file: its key, the default that
// stands when it is missing or unusable, and the range of usable values.
// A stored value is usable only as a decimal 32-bit integer (an optional
// minus sign and digits, nothing else) within the range. Reading never
// fails; saving reports failure and otherwise ignores it.
template <>
class SettingValue<int> {
public:
    constexpr SettingValue(QByteArrayView key, int fallback, IntRange range)
        : m_key(key)
        , m_default(fallback)
        , m_range(range) {}

    QByteArrayView Key() const;
    int Default() const;
    IntRange Range() const;

    // The stored text as a usable value.
    std::optional<int> Parse(QByteArrayView text) const;
    // The value in a settings file's content, or the default.
    int ReadFrom(QByteArrayView content) const;
    // The value in the settings file, or the default.
    int Get() const;
    // Sets the value in the settings file, the rest of it kept as it is.
    bool Set(int value) const;

private:
    QByteArrayView m_key;
    int m_default;
    IntRange m_range;
};

} // namespace settings
