#include "app/SavedSelection.h"

#include <limits>

#include <QFile>
#include <QSettings>
#include <QVariant>

using namespace Qt::Literals::StringLiterals;

namespace SavedSelection {

namespace {

const QString kFromKey = u"curfrom"_s;
const QString kToKey = u"curto"_s;

// Larger files are not ours to rewrite: the two values take a few bytes.
constexpr qint64 kMaxSoundFileSize = 1 << 20;

QSettings Store() {
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, u"CurrencyConverter"_s);
}

int Read(const QSettings& store, const QString& key, int fallback) {
    return ReadIndex(store.value(key)).value_or(fallback);
}

// True when every line is one the settings reader keeps, so that writing the
// file back loses nothing of it. A missing file is sound.
bool IsSound(const QString& path) {
    QFile file(path);
    if (!file.exists())
        return true;
    if (file.size() > kMaxSoundFileSize || !file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray content = file.readAll();
    if (content.contains('\0') || QString::fromUtf8(content).contains(QChar::ReplacementCharacter))
        return false;
    for (QByteArrayView line : content.split('\n')) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(';') || line.startsWith('#'))
            continue;
        if (line.startsWith('[') ? !line.endsWith(']') : !line.contains('='))
            return false;
    }
    return true;
}

void Save(const QString& key, int index) {
    QSettings store = Store();
    if (store.status() != QSettings::NoError || !IsSound(store.fileName()))
        return;
    store.setValue(key, index);
    store.sync();
}

} // namespace

Selection Restore() {
    const QSettings store = Store();
    return {Read(store, kFromKey, kDefaultFrom), Read(store, kToKey, kDefaultTo)};
}

void SaveFrom(int index) {
    Save(kFromKey, index);
}

void SaveTo(int index) {
    Save(kToKey, index);
}

std::optional<int> ReadIndex(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::Int:
        return value.toInt();
    case QMetaType::QString: {
        // Only an optional minus sign and decimal digits, as the file
        // holds integers that this program wrote.
        const QString text = value.toString();
        const qsizetype digitsFrom = text.startsWith(u'-') ? 1 : 0;
        if (text.size() == digitsFrom)
            return std::nullopt;
        for (qsizetype i = digitsFrom; i < text.size(); ++i) {
            if (text[i] < u'0' || text[i] > u'9')
                return std::nullopt;
        }
        bool ok = false;
        const qlonglong number = text.toLongLong(&ok);
        if (!ok || number < std::numeric_limits<int>::min() ||
            number > std::numeric_limits<int>::max())
            return std::nullopt;
        return static_cast<int>(number);
    }
    default:
        return std::nullopt;
    }
}

} // namespace SavedSelection
