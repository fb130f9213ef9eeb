#include "settings/SettingsFile.h"

#include <algorithm>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSaveFile>
#include <QSettings>

using namespace Qt::Literals::StringLiterals;

namespace settings::SettingsFile {

namespace {

constexpr QByteArrayView kGeneral = "General";
// Another instance writes a few bytes under the lock; a longer wait means it
// hangs, and the value is better lost than the window frozen.
constexpr int kLockWaitMs = 2000;

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

QByteArrayView Trimmed(QByteArrayView text) {
    while (!text.isEmpty() && IsBlank(text.front()))
        text = text.sliced(1);
    while (!text.isEmpty() && IsBlank(text.back()))
        text.chop(1);
    return text;
}

bool IsGeneral(QByteArrayView name) {
    return name.size() == kGeneral.size() &&
           QByteArrayView(name).compare(kGeneral, Qt::CaseInsensitive) == 0;
}

// One pass over the lines, telling for each whether it lies in [General].
struct Line {
    qsizetype start = 0; // first byte
    qsizetype end = 0;   // the newline, or the end of the content
    QByteArrayView text; // without the newline, trimmed
    bool inGeneral = false;
    bool isValue = false; // key=value
};

template <class Visit>
void ForEachLine(QByteArrayView content, Visit&& visit) {
    bool inGeneral = true; // until the first group header
    qsizetype start = 0;
    while (start < content.size()) {
        qsizetype end = content.indexOf('\n', start);
        if (end < 0)
            end = content.size();
        Line line;
        line.start = start;
        line.end = end;
        line.text = Trimmed(content.sliced(start, end - start));
        if (line.text.startsWith('[')) {
            // A header without its bracket names no group of ours.
            inGeneral =
                line.text.endsWith(']') && IsGeneral(Trimmed(line.text.sliced(1).chopped(1)));
        } else if (!line.text.startsWith(';') && !line.text.startsWith('#')) {
            line.isValue = line.text.contains('=');
        }
        line.inGeneral = inGeneral;
        visit(line);
        start = end + 1;
    }
}

QByteArrayView KeyOf(const Line& line) {
    return Trimmed(line.text.first(line.text.indexOf('=')));
}

// The whole file, when it is a regular file (a FIFO or a device of that name
// would block or never end) within the size limit; empty when it is missing.
std::optional<QByteArray> ReadWhole(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists())
        return QByteArray();
    QFile file(path);
    if (!info.isFile() || info.size() > kMaxBytes || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // In pieces up to the limit, as the file may grow while it is read.
    QByteArray content;
    char piece[64 * 1024];
    while (content.size() <= kMaxBytes) {
        const qint64 read =
            file.read(piece, std::min<qint64>(sizeof piece, kMaxBytes + 1 - content.size()));
        if (read < 0)
            return std::nullopt;
        if (read == 0)
            break;
        content.append(piece, static_cast<qsizetype>(read));
    }
    if (content.size() > kMaxBytes)
        return std::nullopt;
    return content;
}

} // namespace

QString FileName() {
    return kStoreName.toString() + u".conf"_s;
}

QString Path() {
    // QSettings, asked about a name of its own, tells the folder without
    // reading the file that holds the values.
    const QSettings folder(QSettings::NativeFormat, QSettings::UserScope,
                           kStoreName.toString() + u"-folder"_s);
    return QFileInfo(folder.fileName()).dir().filePath(FileName());
}

std::optional<QByteArray> Value(QByteArrayView content, QByteArrayView key) {
    std::optional<QByteArrayView> found;
    ForEachLine(content, [&](const Line& line) {
        if (line.inGeneral && line.isValue && KeyOf(line) == key)
            found = Trimmed(line.text.sliced(line.text.indexOf('=') + 1));
    });
    if (!found)
        return std::nullopt;
    return found->toByteArray();
}

QByteArray WithValue(QByteArrayView content, QByteArrayView key, QByteArrayView value) {
    std::optional<Line> same;
    std::optional<qsizetype> afterGeneral; // where a new value line goes
    ForEachLine(content, [&](const Line& line) {
        if (!line.inGeneral)
            return;
        if (line.isValue && KeyOf(line) == key)
            same = line;
        if (line.isValue || line.text.startsWith('['))
            afterGeneral = line.end;
    });
    QByteArray entry = key.toByteArray() + '=' + value.toByteArray();
    QByteArray out = content.toByteArray();
    if (same) {
        // The line's own carriage return, if any, stays with it.
        const qsizetype end =
            content.sliced(0, same->end).endsWith('\r') ? same->end - 1 : same->end;
        return out.replace(same->start, end - same->start, entry);
    }
    if (!afterGeneral) {
        if (!out.isEmpty() && !out.endsWith('\n'))
            out.append('\n');
        return out + "[General]\n" + entry + '\n';
    }
    if (*afterGeneral == out.size())
        return out + '\n' + entry + '\n';
    return out.insert(*afterGeneral + 1, entry + '\n');
}

QByteArray Read() {
    return ReadWhole(Path()).value_or(QByteArray());
}

bool Write(QByteArrayView key, QByteArrayView value) {
    const QString path = Path();
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    // The lock of QSettings itself, so that two instances, of this version or
    // an older one, merge their values instead of losing one.
    QLockFile lock(path + u".lock"_s);
    if (!lock.tryLock(kLockWaitMs))
        return false;
    const std::optional<QByteArray> content = ReadWhole(path);
    // NUL bytes or broken UTF-8: not a file this program wrote, nor one
    // edited as text; a line of ours in it could read as anything.
    if (!content || content->contains('\0') || !QByteArrayView(*content).isValidUtf8())
        return false;
    const QByteArray updated = WithValue(*content, key, value);
    if (updated == *content)
        return true;
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(updated) == updated.size() &&
           file.commit();
}

} // namespace settings::SettingsFile
