// libFuzzer entry for the settings readers: any bytes, as one stored value or
// as the whole settings file, must read as a value or as the default, never
// crash; and saving a selection into a file must either leave the file as it
// was or keep everything else in it. Run with -max_len of megabytes: deep
// nesting and long lines only show in large inputs.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QString>
#include <QTemporaryDir>

#include "settings/RequestDeadline.h"
#include "settings/SavedSelection.h"
#include "settings/SettingsFile.h"

using namespace Qt::Literals::StringLiterals;
using namespace settings;

namespace {

QTemporaryDir* g_root = nullptr;

void Check(bool condition) {
    if (!condition)
        std::abort();
}

void ReadOneValue(const QByteArray& bytes) {
    const std::optional<int> index = SavedSelection::ReadIndex(bytes);
    // What is read back is what this program would have written.
    if (index)
        Check(SavedSelection::ReadIndex(QByteArray::number(*index)) == index);
    const auto seconds = RequestDeadline::ReadSeconds(bytes);
    if (seconds)
        Check(*seconds >= std::chrono::seconds(1) && *seconds <= RequestDeadline::kLongest);
}

// Setting a value in any text reads it back and leaves the other values alone.
void SetInText(const QByteArray& bytes) {
    const QByteArray updated = SettingsFile::WithValue(bytes, "curfrom", "7");
    Check(SettingsFile::Value(updated, "curfrom") == QByteArray("7"));
    Check(SettingsFile::Value(updated, "curto") == SettingsFile::Value(bytes, "curto"));
    Check(SettingsFile::Value(updated, "requestdeadline") ==
          SettingsFile::Value(bytes, "requestdeadline"));
}

// Every input gets its own folder, so that no run sees another's file.
void ReadAndSaveFile(const QByteArray& bytes) {
    static unsigned long long run = 0;
    const QString folder = g_root->filePath(QString::number(run++));
    Check(QDir().mkpath(folder));
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder);
    const QString path = folder + u'/' + SettingsFile::FileName();
    {
        QFile file(path);
        Check(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
    }
    const SavedSelection::Selection before = SavedSelection::Restore();
    const std::chrono::seconds deadline = RequestDeadline::Restore();
    Check(deadline >= std::chrono::seconds(1) && deadline <= RequestDeadline::kLongest);

    const int chosen = before.from == 7 ? 8 : 7;
    SavedSelection::SaveFrom(chosen);
    QFile file(path);
    Check(file.open(QIODevice::ReadOnly));
    const bool saved = file.readAll() != bytes;
    // Only a file too large to be ours, or not text, is left as it was.
    Check(saved == (bytes.size() <= SettingsFile::kMaxBytes && !bytes.contains('\0') &&
                    QByteArrayView(bytes).isValidUtf8()));
    if (saved) {
        const SavedSelection::Selection after = SavedSelection::Restore();
        Check(after.from == chosen);
        Check(after.to == before.to);
        Check(RequestDeadline::Restore() == deadline);
    }
    file.close();
    QDir(folder).removeRecursively();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static QTemporaryDir root;
    Check(root.isValid());
    g_root = &root;
    // Nothing of the user's own settings is read or written.
    qputenv("XDG_CONFIG_HOME", root.path().toLocal8Bit());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // No copy: inputs run to megabytes.
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    ReadOneValue(bytes);
    SetInText(bytes);
    ReadAndSaveFile(bytes);
    return 0;
}
