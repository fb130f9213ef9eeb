// The settings: the help-mode switch of the first argument, the reading of a
// stored selector index and of the stored request deadline, and the settings
// file itself, hostile ones included, read and saved for real.

#include <chrono>
#include <sys/stat.h>

#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QRandomGenerator>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include "settings/HelpModeSwitch.h"
#include "settings/RequestDeadline.h"
#include "settings/SavedSelection.h"
#include "settings/SettingValue.h"
#include "settings/SettingsFile.h"

using namespace Qt::Literals::StringLiterals;
using namespace settings;

// Checks the settings code at two levels: readers that turn a single argument or stored text into
// a value, and whole-file tests that restore from and save to a real file on disk. The file tests
// make a temporary folder and hand it to UseSettings, which points QSettings' user scope at it
// before the code under test looks up its path. That path is process-wide state and stays set
// until the next UseSettings call, so a file test has to call it before any read or save. The
// expected bytes and values stand in the data rows, and helpers build input too large or too
// binary to write out.
class SettingsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // QtTest finds these slots by name: a slot ending in _data supplies the rows for the slot
    // without that ending, which then runs once per row. Renaming one of a pair without the other
    // separates the test from its rows.
    void helpMode_data();
    void helpMode();
    void storedIndex_data();
    void storedIndex();
    void settingInItsRange_data();
    void settingInItsRange();
    void storedDeadline_data();
    void storedDeadline();
    void deadlineFromTheSettingsFile_data();
    void deadlineFromTheSettingsFile();
    void selectionFromHostileFiles_data();
    void selectionFromHostileFiles();
    void savingKeepsTheRestOfTheFile_data();
    void savingKeepsTheRestOfTheFile();
    void filesThatNeverEndAreNotRead_data();
    void filesThatNeverEndAreNotRead();
    void savingWaitsForTheLockOfQSettings_data();
    void savingWaitsForTheLockOfQSettings();
    void savingReplacesTheFileWhole();

private:
    // A private settings folder holding the content, when not empty.
    static void UseSettings(const QTemporaryDir& folder, const QByteArray& content);
};

namespace {

// The path is built from the folder alone, independently of SettingsFile::Path(), so that
// UseSettings can compare the two.
QString SettingsPath(const QTemporaryDir& folder) {
    return folder.filePath(SettingsFile::FileName());
}

// A list nested this deep as a stored QVariant (QDataStream 4.0: type, then
// count), in the escapes of Qt's INI writer; QSettings unpacks it one level
// per call and overflows the stack.
QByteArray DeepVariant(int depth) {
    // The nesting is written as a loop, not by recursion, so the depth is limited by memory only.
    // A level takes 18 characters, so depth 50000 gives about 900 kB of text.
    QByteArray text = "@Variant(";
    for (int i = 0; i < depth; ++i)
        text += "\\0\\0\\0\\x9\\0\\0\\0\\x1";
    // The innermost element is type 2, an int, with the value 5. The variant is therefore well
    // formed to its end, and one closing parenthesis is enough at any depth.
    return text + "\\0\\0\\0\\x2\\0\\0\\0\\x5)";
}

// A literal with its NUL bytes.
template <std::size_t N>
QByteArray Bytes(const char (&text)[N]) {
    // N counts the terminating NUL that the compiler adds, so N - 1 drops that one and keeps those
    // written in the literal: "4\0" has N = 3 and gives two bytes, the digit and a NUL. Building
    // from a plain pointer would stop at the first NUL.
    return QByteArray(text, N - 1);
}

QByteArray RandomBytes(qsizetype size) {
    // The fixed seed gives the same bytes on every run, so the values expected of the binary rows
    // stay valid and a failure can be repeated.
    QRandomGenerator random(20261216);
    QByteArray bytes(size, Qt::Uninitialized);
    for (char& byte : bytes)
        byte = static_cast<char>(random.bounded(256));
    return bytes;
}

} // namespace

// Prepares the file before the code under test runs. An empty content means that no file is made
// at all, which the "no file" rows rely on; an existing file of zero bytes cannot be set up this
// way.
void SettingsTest::UseSettings(const QTemporaryDir& folder, const QByteArray& content) {
    QVERIFY(folder.isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder.path());
    // Makes sure the settings code really looks inside the temporary folder before anything is
    // written, so that a save cannot land in the user's own settings.
    QCOMPARE(SettingsFile::Path(), SettingsPath(folder));
    if (content.isEmpty())
        return;
    QFile file(SettingsPath(folder));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The file object goes out of scope right after this and closes the file, so the content is
    // flushed before the test reads it.
    QCOMPARE(file.write(content), content.size());
}

void SettingsTest::helpMode_data() {
    QTest::addColumn<QString>("firstArgument");
    QTest::addColumn<bool>("on");
    // A null string stands for a program started without an argument.
    QTest::newRow("missing") << QString() << false;
    QTest::newRow("other word") << u"hello"_s << false;
    QTest::newRow("lower case") << u"help"_s << true;
    QTest::newRow("slash") << u"/Help"_s << true;
    QTest::newRow("dash") << u"-HELP"_s << true;
    QTest::newRow("inside a word") << u"myhelp2"_s << true;
    QTest::newRow("with a space") << u"need help now"_s << true;
    QTest::newRow("split letters") << u"he lp"_s << false;
    // Only a to z are upper-cased: a full-width h stays as it is.
    QTest::newRow("non-ASCII letters") << u"ｈelp"_s << false;
    // A letter outside a to z beside the word must not hide it: the four letters still match in
    // mixed case.
    QTest::newRow("German sharp s") << u"hElP\u00DF"_s << true;
}

void SettingsTest::helpMode() {
    QFETCH(QString, firstArgument);
    QFETCH(bool, on);
    QCOMPARE(HelpModeFromArgument(firstArgument), on);
}

void SettingsTest::storedIndex_data() {
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<int>("index"); // -1000 for unreadable
    // Marks a refused text in the int column. No readable row may use this number, and
    // storedIndex() must pass the same one to value_or.
    constexpr int unreadable = -1000;
    QTest::newRow("decimal") << QByteArray("4") << 4;
    QTest::newRow("negative") << QByteArray("-1") << -1;
    QTest::newRow("leading zeros") << QByteArray("0017") << 17;
    QTest::newRow("largest") << QByteArray("2147483647") << 2147483647;
    // Written as a subtraction because 2147483648 does not fit an int: its negation would have a
    // wider type than the column, which QtTest checks against.
    QTest::newRow("smallest") << QByteArray("-2147483648") << -2147483647 - 1;
    QTest::newRow("beyond 32 bits") << QByteArray("2147483648") << unreadable;
    QTest::newRow("below 32 bits") << QByteArray("-2147483649") << unreadable;
    // This is 2 to the power of 64, plus 5. A reader that let the number wrap would return 5
    // instead of refusing it.
    QTest::newRow("wraps 64 bits") << QByteArray("18446744073709551621") << unreadable;
    QTest::newRow("fraction") << QByteArray("4.0") << unreadable;
    QTest::newRow("plus sign") << QByteArray("+4") << unreadable;
    QTest::newRow("spaces") << QByteArray(" 4") << unreadable;
    QTest::newRow("empty") << QByteArray() << unreadable;
    QTest::newRow("lone minus") << QByteArray("-") << unreadable;
    QTest::newRow("word") << QByteArray("four") << unreadable;
    QTest::newRow("list") << QByteArray("4, 5") << unreadable;
    // A stored QVariant of type 2, an int, holding 5. Only plain decimal text counts as an index,
    // so it is refused, not decoded to 5.
    QTest::newRow("typed integer")
        << QByteArray("@Variant(\\0\\0\\0\\x2\\0\\0\\0\\x5)") << unreadable;
    QTest::newRow("quoted") << QByteArray("\"4\"") << unreadable;
    // The text is two bytes long. A reader that treated it as a C string would stop at the NUL and
    // accept 4.
    QTest::newRow("NUL after the digits") << Bytes("4\0") << unreadable;
}

void SettingsTest::storedIndex() {
    QFETCH(QByteArray, stored);
    QFETCH(int, index);
    const std::optional<int> read = SavedSelection::ReadIndex(stored);
    QCOMPARE(read.value_or(-1000), index);
}

void SettingsTest::settingInItsRange_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("value"); // of a setting of default 7 in -3 to 10
    // Both ends of the range belong to it: -3 and 10 are returned as stored, while -4 and 11 give
    // the default 7 and are not clamped to the nearer end.
    QTest::newRow("missing") << QByteArray("[General]\nother=2\n") << 7;
    QTest::newRow("inside") << QByteArray("[General]\nlevel=4\n") << 4;
    QTest::newRow("lowest") << QByteArray("[General]\nlevel=-3\n") << -3;
    QTest::newRow("highest") << QByteArray("[General]\nlevel=10\n") << 10;
    QTest::newRow("below") << QByteArray("[General]\nlevel=-4\n") << 7;
    QTest::newRow("above") << QByteArray("[General]\nlevel=11\n") << 7;
    QTest::newRow("unreadable") << QByteArray("[General]\nlevel=4x\n") << 7;
    // The key has to match as a whole: "levels" begins with "level" but must not supply its value.
    QTest::newRow("another key's value") << QByteArray("[General]\nlevels=4\n") << 7;
}

void SettingsTest::settingInItsRange() {
    QFETCH(QByteArray, content);
    QFETCH(int, value);
    constexpr SettingValue<int> kLevel{"level", 7, IntRange{-3, 10}};
    // The same content is read twice, first straight from the bytes and then through the file, and
    // both ways must agree.
    QCOMPARE(kLevel.ReadFrom(content), value);
    QTemporaryDir folder;
    UseSettings(folder, content);
    QCOMPARE(kLevel.Get(), value);
    // A saved value reads back, set in the file as any value is.
    QVERIFY(kLevel.Set(-2));
    QCOMPARE(kLevel.Get(), -2);
    QFile file(SettingsPath(folder));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), SettingsFile::WithValue(content, "level", "-2"));
}

void SettingsTest::storedDeadline_data() {
    QTest::addColumn<QByteArray>("stored");
    // Zero can mark a refusal because a stored 0 is itself unusable: the accepted range is 1 to
    // 86400 seconds.
    QTest::addColumn<int>("seconds"); // 0 for unusable
    QTest::newRow("decimal") << QByteArray("2") << 2;
    QTest::newRow("one second") << QByteArray("1") << 1;
    QTest::newRow("a day") << QByteArray("86400") << 86400;
    QTest::newRow("leading zeros") << QByteArray("0045") << 45;
    QTest::newRow("zero") << QByteArray("0") << 0;
    QTest::newRow("negative") << QByteArray("-5") << 0;
    QTest::newRow("more than a day") << QByteArray("86401") << 0;
    // This is 2 to the power of 32, plus 1. Cut to 32 bits it would become a valid deadline of one
    // second.
    QTest::newRow("beyond 32 bits") << QByteArray("4294967297") << 0;
    QTest::newRow("fraction") << QByteArray("2.5") << 0;
    QTest::newRow("with a unit") << QByteArray("2s") << 0;
    QTest::newRow("empty") << QByteArray() << 0;
}

void SettingsTest::storedDeadline() {
    QFETCH(QByteArray, stored);
    QFETCH(int, seconds);
    const auto read = RequestDeadline::ReadSeconds(stored);
    QCOMPARE(read.value_or(std::chrono::seconds(0)).count(), seconds);
}

void SettingsTest::deadlineFromTheSettingsFile_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("seconds");
    // 120 seconds is the deadline expected when nothing usable is stored, whether the file, the
    // key or a valid value is lacking.
    QTest::newRow("no file") << QByteArray() << 120;
    QTest::newRow("stored") << QByteArray("[General]\ncurfrom=3\nrequestdeadline=7\n") << 7;
    QTest::newRow("unusable") << QByteArray("[General]\nrequestdeadline=0\n") << 120;
    QTest::newRow("in another group") << QByteArray("[Other]\nrequestdeadline=7\n") << 120;
}

void SettingsTest::deadlineFromTheSettingsFile() {
    QFETCH(QByteArray, content);
    QFETCH(int, seconds);
    QTemporaryDir folder;
    UseSettings(folder, content);
    QCOMPARE(RequestDeadline::Restore().count(), seconds);
}

void SettingsTest::selectionFromHostileFiles_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<int>("seconds");
    // The filler is all digits, so as a value it looks like a number and has to be refused for its
    // size. The rows below also use it as a key and as a group name.
    const QByteArray fourMiB(4 * 1024 * 1024, '7');
    // With nothing usable stored, the selection is 3 and 14 and the deadline 120. In the rows
    // below, one bad value falls back to its own default while the good values around it are still
    // read.
    QTest::newRow("no file") << QByteArray() << 3 << 14 << 120;
    QTest::newRow("plain") << QByteArray("[General]\ncurfrom=5\ncurto=7\nrequestdeadline=9\n") << 5
                           << 7 << 9;
    QTest::newRow("50,000-deep variant")
        << "[General]\ncurfrom=" + DeepVariant(50000) + "\ncurto=6\n"
        << 3 << 6 << 120;
    QTest::newRow("deep variant as the deadline")
        << "[General]\ncurfrom=5\nrequestdeadline=" + DeepVariant(50000) + '\n'
        << 5 << 14 << 120;
    QTest::newRow("4 MiB value") << "[General]\ncurfrom=" + fourMiB + "\ncurto=6\n"
                                 << 3 << 6 << 120;
    QTest::newRow("4 MiB key") << "[General]\n" + fourMiB + "=1\ncurfrom=5\n" << 5 << 14 << 120;
    // The curfrom=1 belongs to the group with the long name, so it must not count, and the
    // [General] after it must still be recognised.
    QTest::newRow("4 MiB group name") << "[" + fourMiB + "]\ncurfrom=1\n[General]\ncurto=6\n"
                                      << 3 << 6 << 120;
    QTest::newRow("NUL in a value") << Bytes("[General]\ncurfrom=5\0\ncurto=6\n") << 3 << 6 << 120;
    QTest::newRow("NUL lines") << Bytes("\0\0\0\n[General]\ncurto=6\n") << 3 << 6 << 120;
    QTest::newRow("binary") << RandomBytes(64 * 1024) << 3 << 14 << 120;
    // The newline in front ends the last random line, so that [General] starts a line of its own.
    QTest::newRow("binary, then values") << RandomBytes(64 * 1024) + "\n[General]\ncurfrom=5\n"
                                         << 5 << 14 << 120;
    QTest::newRow("byte array") << QByteArray(
                                       "[General]\ncurfrom=@ByteArray(5)\ncurto=@ByteArray()\n")
                                << 3 << 14 << 120;
    QTest::newRow("typed integer")
        << QByteArray("[General]\ncurfrom=@Variant(\\0\\0\\0\\x2\\0\\0\\0\\x5)\n") << 3 << 14
        << 120;
    // The two settings treat negative numbers differently: an index of -1 is restored as stored,
    // while a deadline of -5 gives the default.
    QTest::newRow("negative") << QByteArray("[General]\ncurfrom=-1\nrequestdeadline=-5\n") << -1
                              << 14 << 120;
    QTest::newRow("overflow")
        << QByteArray("[General]\ncurfrom=2147483648\ncurto=99999999999999999999999\n") << 3 << 14
        << 120;
    // Blanks, tabs and a carriage return around a key or value are dropped when a file is read,
    // although ReadIndex on its own refuses " 4".
    QTest::newRow("spaces around")
        << QByteArray("[General]\n  curfrom =\t5 \ncurto = 6\r\n") << 5 << 6 << 120;
    QTest::newRow("spaces inside")
        << QByteArray("[General]\ncurfrom=1 5\ncurto=\n") << 3 << 14 << 120;
    QTest::newRow("quoted") << QByteArray("[General]\ncurfrom=\"5\"\n") << 3 << 14 << 120;
    QTest::newRow("in another group") << QByteArray("[Other]\ncurfrom=5\n") << 3 << 14 << 120;
    // Lines ahead of the first group header count as [General], so curfrom is read, while curto
    // belongs to [Other] and is not.
    QTest::newRow("ahead of any group")
        << QByteArray("curfrom=5\n[Other]\ncurto=6\n") << 5 << 14 << 120;
    QTest::newRow("group in lower case") << QByteArray("[general]\ncurfrom=5\n") << 5 << 14 << 120;
    // The broken header still ends the group before it: curfrom=5 below it is ignored, and curto=6
    // above it stays valid.
    QTest::newRow("group without bracket")
        << QByteArray("[General]\ncurto=6\n[General\ncurfrom=5\n") << 3 << 6 << 120;
    QTest::newRow("commented out")
        << QByteArray("[General]\n;curfrom=5\n#curto=6\n") << 3 << 14 << 120;
    QTest::newRow("later line wins")
        << QByteArray("[General]\ncurfrom=5\ncurfrom=6\n") << 6 << 14 << 120;
    // The comment line alone holds kMaxBytes characters, so the whole file is 22 bytes over the
    // limit. It is then not read even in part: the valid curfrom=5 at its start is ignored.
    QTest::newRow("larger than the limit")
        << "[General]\ncurfrom=5\n;" + QByteArray(SettingsFile::kMaxBytes, 'x') + '\n'
        << 3 << 14 << 120;
}

void SettingsTest::selectionFromHostileFiles() {
    QFETCH(QByteArray, content);
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(int, seconds);
    QTemporaryDir folder;
    UseSettings(folder, content);
    const SavedSelection::Selection selection = SavedSelection::Restore();
    QCOMPARE(selection.from, from);
    QCOMPARE(selection.to, to);
    QCOMPARE(RequestDeadline::Restore().count(), seconds);
}

void SettingsTest::savingKeepsTheRestOfTheFile_data() {
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after"); // of saving 4 as the source
    QTest::newRow("no file") << QByteArray() << QByteArray("[General]\ncurfrom=4\n");
    QTest::newRow("comments")
        << QByteArray("; chosen by hand\n[General]\n# the source\ncurfrom=3\ncurto=14\n\n"
                      "[Other]\nkey=value\n")
        << QByteArray("; chosen by hand\n[General]\n# the source\ncurfrom=4\ncurto=14\n\n"
                      "[Other]\nkey=value\n");
    // The new line goes directly after the group's last value, ahead of the blank line and the
    // comment that lead to the next group.
    QTest::newRow("added after the group's last value")
        << QByteArray("[General]\ncurto=14\n\n; next\n[Other]\nk=v\n")
        << QByteArray("[General]\ncurto=14\ncurfrom=4\n\n; next\n[Other]\nk=v\n");
    // The last line lacks its newline, so one is added first; otherwise the new group header would
    // be glued to k=v.
    QTest::newRow("no group of ours")
        << QByteArray("[Other]\nk=v") << QByteArray("[Other]\nk=v\n[General]\ncurfrom=4\n");
    QTest::newRow("no final newline")
        << QByteArray("[General]\ncurto=14") << QByteArray("[General]\ncurto=14\ncurfrom=4\n");
    QTest::newRow("carriage returns") << QByteArray("[General]\r\ncurfrom=3\r\ncurto=1\r\n")
                                      << QByteArray("[General]\r\ncurfrom=4\r\ncurto=1\r\n");
    // Reading takes the later of two equal keys, so the save has to change that one. Changing the
    // first would leave the old value in force.
    QTest::newRow("the last of two") << QByteArray("[General]\ncurfrom=1\ncurfrom=2\n")
                                     << QByteArray("[General]\ncurfrom=1\ncurfrom=4\n");
    QTest::newRow("in another group too")
        << QByteArray("[Other]\ncurfrom=1\n[General]\ncurfrom=2\n")
        << QByteArray("[Other]\ncurfrom=1\n[General]\ncurfrom=4\n");
    // The old value is replaced as text without being unpacked, so its depth does not matter to a
    // save.
    QTest::newRow("deep variant replaced")
        << "[General]\ncurfrom=" + DeepVariant(50000) + "\ncurto=6\n"
        << QByteArray("[General]\ncurfrom=4\ncurto=6\n");
    QTest::newRow("UTF-8 kept") << "; \u00e9t\u00e9\n[General]\ncurfrom=1\n"_ba
                                << "; \u00e9t\u00e9\n[General]\ncurfrom=4\n"_ba;
    // For this content and the two below, before and after are the same object: a file that is not
    // valid text or is too large must come through a save untouched, at the price of the new index
    // not being stored.
    const QByteArray nul = Bytes("\0\n[General]\ncurfrom=1\n");
    QTest::newRow("NUL bytes: left as they are") << nul << nul;
    // The byte E9 is an accented letter in Latin-1. In UTF-8 it would have to be followed by
    // continuation bytes, but here a plain t or a newline follows.
    const QByteArray latin1 = "; \xe9t\xe9\n[General]\ncurfrom=1\n"_ba;
    QTest::newRow("broken UTF-8: left as it is") << latin1 << latin1;
    const QByteArray oversized =
        "[General]\ncurfrom=1\n;" + QByteArray(SettingsFile::kMaxBytes, 'x');
    QTest::newRow("larger than the limit: left as it is") << oversized << oversized;
}

void SettingsTest::savingKeepsTheRestOfTheFile() {
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    QTemporaryDir folder;
    UseSettings(folder, before);
    SavedSelection::SaveFrom(4);
    QFile file(SettingsPath(folder));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray saved = file.readAll();
    if (saved != after) // a readable difference, not megabytes of it
        QCOMPARE(saved.left(200), after.left(200));
    // The sizes come before the full comparison, so a difference beyond the first 200 bytes shows
    // up as two numbers where the lengths differ.
    QCOMPARE(saved.size(), after.size());
    QCOMPARE(saved, after);
    // In the rows left as they are, nothing was stored, so there is no 4 to read back.
    if (saved != before)
        QCOMPARE(SavedSelection::Restore().from, 4);
}

void SettingsTest::filesThatNeverEndAreNotRead_data() {
    QTest::addColumn<bool>("fifo"); // else a link to /dev/zero
    QTest::newRow("FIFO") << true;
    QTest::newRow("link to /dev/zero") << false;
}

// A FIFO would block the window at its start, /dev/zero never end.
void SettingsTest::filesThatNeverEndAreNotRead() {
    QFETCH(bool, fifo);
    QTemporaryDir folder;
    // The empty content leaves the path free, which both mkfifo and the link need.
    UseSettings(folder, QByteArray());
    const QString path = SettingsPath(folder);
    if (fifo)
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    else
        QVERIFY(QFile::link(u"/dev/zero"_s, path));
    const SavedSelection::Selection selection = SavedSelection::Restore();
    QCOMPARE(selection.from, SavedSelection::kDefaultFrom);
    QCOMPARE(selection.to, SavedSelection::kDefaultTo);
    QCOMPARE(RequestDeadline::Restore(), RequestDeadline::kDefault);
    SavedSelection::SaveFrom(4);
    // A save that replaced the path would leave a regular file there. For the link, isFile() looks
    // at the target, a device, so it is false as long as the link is still in place.
    QVERIFY(!QFileInfo(path).isFile());
}

void SettingsTest::savingWaitsForTheLockOfQSettings_data() {
    QTest::addColumn<QByteArray>("before");
    QTest::newRow("no file") << QByteArray();
    QTest::newRow("a file of values") << QByteArray("; kept\n[General]\ncurfrom=3\ncurto=14\n");
}

// Another instance holds QSettings' own lock while it writes: a save that
// went ahead would lose that instance's value. The save gives up, says so
// and leaves the file as it found it.
void SettingsTest::savingWaitsForTheLockOfQSettings() {
    QFETCH(QByteArray, before);
    QTemporaryDir folder;
    UseSettings(folder, before);
    const QString path = SettingsPath(folder);
    // The name has to be the one QSettings derives for its own lock, the settings path with .lock
    // added. A second QLockFile on the same path is refused even within one process, so this
    // object can play the other instance.
    QLockFile held(path + u".lock"_s);
    QVERIFY(held.tryLock(0));
    QVERIFY(!SavedSelection::kFrom.Set(9));
    if (before.isEmpty()) {
        // The refused save must not leave an empty or partial file behind where there was none.
        QVERIFY(!QFileInfo::exists(path));
    } else {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), before);
    }
    // Once the lock is free, the same save goes through.
    held.unlock();
    QVERIFY(SavedSelection::kFrom.Set(9));
    QCOMPARE(SavedSelection::Restore().from, 9);
}

// A reader that opened the file before a save, as another instance may have,
// reads the old content whole: the save writes a new file and puts it in
// place, it never cuts and rewrites the one being read. A kill in the middle
// of a save therefore leaves the old file or the new one, never a part.
void SettingsTest::savingReplacesTheFileWhole() {
    QTemporaryDir folder;
    // The long line of semicolons is a comment to the parser. It makes the file large enough that
    // a rewrite in place would be visible to the open reader.
    const QByteArray before =
        "; by hand\n[General]\ncurfrom=3\ncurto=14\n" + QByteArray(64 * 1024, ';') + '\n';
    UseSettings(folder, before);
    const QString path = SettingsPath(folder);
    struct stat old {};
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &old), 0);
    QFile reader(path);
    // Unbuffered, so that the bytes compared below come from the file after the save and not from
    // a buffer filled earlier.
    QVERIFY(reader.open(QIODevice::ReadOnly | QIODevice::Unbuffered));
    QVERIFY(SavedSelection::kFrom.Set(4));
    // The open descriptor stays with the old file even after its name has passed to the new one.
    QCOMPARE(reader.readAll(), before);
    struct stat replaced {};
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &replaced), 0);
    // The reader is still open here, which keeps the old file alive, so its inode number cannot
    // have been given to the new file. Closing the reader earlier would make this comparison
    // unreliable.
    QVERIFY2(replaced.st_ino != old.st_ino, "the file was written in place");
    QCOMPARE(SavedSelection::Restore().from, 4);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), SettingsFile::WithValue(before, "curfrom", "4"));
}

// Runs the tests under a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(SettingsTest)
#include "SettingsTest.moc"
