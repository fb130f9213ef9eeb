#pragma once

#include <optional>

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// CurrencyConverter.conf, the per-user settings file in the INI layout that
// QSettings writes, read and written as plain text. Qt's own reader unpacks
// "@Variant(...)" values with QDataStream, which a hand-made file can nest
// deep enough to overflow the stack; here a value is only ever bytes, and
// every line other than the one written is kept as it is, comments included.
namespace settings::SettingsFile {

// The store's name, which names the file.
inline constexpr QStringView kStoreName = u"CurrencyConverter";

// The file's name within its folder.
QString FileName();

// Beyond this the file is not ours: it reads as empty and is never rewritten.
inline constexpr qsizetype kMaxBytes = qsizetype{16} * 1024 * 1024;

// The file in QSettings' user-scope folder for its native format, so that
// QSettings::setPath moves it too; $XDG_CONFIG_HOME (default ~/.config).
QString Path();

// The value of a key of the [General] group (keys ahead of any group belong
// to it), blanks around it trimmed; a later line wins over an earlier one.
std::optional<QByteArray> Value(QByteArrayView content, QByteArrayView key);

// The content with the key's last line in [General] set to key=value, or
// such a line added after the group's last value (a [General] group at the
// end when there is none). Every other byte is kept.
QByteArray WithValue(QByteArrayView content, QByteArrayView key, QByteArrayView value);

// The file's bytes; empty when it is missing, unreadable, too large or not a
// regular file (a FIFO would block, a device never end).
QByteArray Read();

// Sets one value, under the lock file that QSettings also takes, replacing
// the file atomically. False, with the file left as it was, on any failure,
// and for a file too large or not text (NUL bytes, broken UTF-8).
bool Write(QByteArrayView key, QByteArrayView value);

} // namespace settings::SettingsFile
