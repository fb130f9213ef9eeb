// The application shell's pure rules: the help-mode switch of the first
// argument, the reading of a stored selector index and of the stored request
// deadline, the choice of the X11 bridge in a Wayland session.

#include <chrono>
#include <map>
#include <string>
#include <vector>

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QVariant>

#include "app/HelpModeSwitch.h"
#include "app/PlatformChoice.h"
#include "app/RequestDeadline.h"
#include "app/SavedSelection.h"

using namespace Qt::Literals::StringLiterals;

// Qt Test calls each slot ending in _data first, then runs the slot of the same name once for each
// row it added. The columns are fetched by name and type, so both slots of a pair must agree on
// them.
class ShellTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void helpMode_data();
    void helpMode();
    void platformChoice_data();
    void platformChoice();
    void storedIndex_data();
    void storedIndex();
    void storedDeadline_data();
    void storedDeadline();
    void deadlineFromTheSettingsFile_data();
    void deadlineFromTheSettingsFile();
};

void ShellTest::platformChoice_data() {
    // The environment as NAME=VALUE words (VALUE may be empty), and the
    // command line after the program's name.
    QTest::addColumn<QStringList>("environment");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("bridge");
    // The base case for the bridge: both a Wayland and an X11 display are named. Later rows add
    // one thing to it to show what changes the answer.
    const QStringList session{u"WAYLAND_DISPLAY=wayland-0"_s, u"DISPLAY=:0"_s};
    QTest::newRow("a Wayland session") << session << QStringList() << true;
    // The session type is enough to tell a Wayland session, even without WAYLAND_DISPLAY.
    QTest::newRow("session type only")
        << QStringList{u"XDG_SESSION_TYPE=wayland"_s, u"DISPLAY=:0"_s} << QStringList() << true;
    QTest::newRow("help argument") << session << QStringList{u"/Help"_s} << true;
    // With no DISPLAY there is no X11 server to connect to, so the bridge must not be chosen.
    QTest::newRow("no bridge") << QStringList{u"WAYLAND_DISPLAY=wayland-0"_s} << QStringList()
                               << false;
    // An empty variable has to count as a missing one, here and in the two other rows with an
    // empty value.
    QTest::newRow("empty DISPLAY")
        << QStringList{u"WAYLAND_DISPLAY=wayland-0"_s, u"DISPLAY="_s} << QStringList() << false;
    QTest::newRow("X11 session") << QStringList{u"XDG_SESSION_TYPE=x11"_s, u"DISPLAY=:0"_s}
                                 << QStringList() << false;
    QTest::newRow("empty WAYLAND_DISPLAY")
        << QStringList{u"WAYLAND_DISPLAY="_s, u"DISPLAY=:0"_s} << QStringList() << false;
    // A platform the user has already chosen wins over the bridge, be it by variable or, further
    // down, by argument.
    QTest::newRow("user's platform")
        << session + QStringList{u"QT_QPA_PLATFORM=wayland"_s} << QStringList() << false;
    QTest::newRow("empty QT_QPA_PLATFORM")
        << session + QStringList{u"QT_QPA_PLATFORM="_s} << QStringList() << true;
    QTest::newRow("-platform") << session << QStringList{u"-platform"_s, u"wayland"_s} << false;
    // The option must be found behind other arguments and with two dashes as well.
    QTest::newRow("--platform after help")
        << session << QStringList{u"help"_s, u"--platform"_s, u"wayland"_s} << false;
    // Only the whole word counts: an argument that merely begins with "-platform" leaves the
    // bridge on.
    QTest::newRow("platform as a value") << session << QStringList{u"-platformx"_s} << true;
}

void ShellTest::platformChoice() {
    QFETCH(QStringList, environment);
    QFETCH(QStringList, arguments);
    QFETCH(bool, bridge);
    std::map<std::string, std::string> variables;
    for (const QString& entry : environment) {
        const qsizetype equals = entry.indexOf(u'=');
        // Splits at the first equals sign: "DISPLAY=:0" gives the name DISPLAY and the value ":0",
        // while "DISPLAY=" stores an empty value, which differs from no entry at all.
        variables[entry.left(equals).toStdString()] = entry.mid(equals + 1).toStdString();
    }
    // Stands in for getenv, with null for an unset name. The pointers lead into the map, which
    // must not change while they are in use.
    const auto lookup = [&](const char* name) -> const char* {
        const auto found = variables.find(name);
        return found == variables.end() ? nullptr : found->second.c_str();
    };
    // The program's name takes the first place, as in a real argv.
    std::vector<std::string> words{"currency-converter"};
    for (const QString& argument : arguments)
        words.push_back(argument.toStdString());
    // The pointers are taken only once all words are in place, since a growing vector moves its
    // strings and would leave earlier pointers dangling.
    std::vector<const char*> argv;
    for (const std::string& word : words)
        argv.push_back(word.c_str());
    QCOMPARE(PrefersX11Bridge(lookup, static_cast<int>(argv.size()), argv.data()), bridge);
}

void ShellTest::helpMode_data() {
    QTest::addColumn<QString>("firstArgument");
    QTest::addColumn<bool>("on");
    // A null string, as when the program is started without arguments.
    QTest::newRow("missing") << QString() << false;
    QTest::newRow("other word") << u"hello"_s << false;
    QTest::newRow("lower case") << u"help"_s << true;
    QTest::newRow("slash") << u"/Help"_s << true;
    QTest::newRow("dash") << u"-HELP"_s << true;
    // The word may stand anywhere in the argument, with no boundary needed around it.
    QTest::newRow("inside a word") << u"myhelp2"_s << true;
    QTest::newRow("with a space") << u"need help now"_s << true;
    // The four letters must be adjacent.
    QTest::newRow("split letters") << u"he lp"_s << false;
    // Only a to z are upper-cased: a full-width h stays as it is.
    QTest::newRow("non-ASCII letters") << u"ｈelp"_s << false;
    // The sharp s is left alone and does not disturb the match before it.
    QTest::newRow("German sharp s") << u"hElP\u00DF"_s << true;
}

void ShellTest::helpMode() {
    QFETCH(QString, firstArgument);
    QFETCH(bool, on);
    QCOMPARE(HelpModeFromArgument(firstArgument), on);
}

void ShellTest::storedIndex_data() {
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<int>("index"); // -1000 for unreadable
    // Marks a refused text; no readable row may use this number, or the two could not be told
    // apart.
    constexpr int unreadable = -1000;
    QTest::newRow("integer") << QVariant(17) << 17;
    QTest::newRow("decimal text") << QVariant(u"4"_s) << 4;
    QTest::newRow("negative text") << QVariant(u"-1"_s) << -1;
    QTest::newRow("largest") << QVariant(u"2147483647"_s) << 2147483647;
    // Written as a subtraction because 2147483648 does not fit an int, so its negation would not
    // be an int constant.
    QTest::newRow("smallest") << QVariant(u"-2147483648"_s) << -2147483647 - 1;
    // One above the largest int: it must be refused, not wrapped round to a negative index.
    QTest::newRow("beyond 32 bits") << QVariant(u"2147483648"_s) << unreadable;
    QTest::newRow("fraction") << QVariant(u"4.0"_s) << unreadable;
    QTest::newRow("plus sign") << QVariant(u"+4"_s) << unreadable;
    // Blanks are refused here, although SettingsFile::Value trims them before a value from the
    // file gets this far.
    QTest::newRow("spaces") << QVariant(u" 4"_s) << unreadable;
    QTest::newRow("empty") << QVariant(QString()) << unreadable;
    QTest::newRow("lone minus") << QVariant(u"-"_s) << unreadable;
    QTest::newRow("word") << QVariant(u"four"_s) << unreadable;
    QTest::newRow("list") << QVariant(QStringList{u"4"_s}) << unreadable;
    QTest::newRow("missing") << QVariant() << unreadable;
}

void ShellTest::storedIndex() {
    QFETCH(QVariant, stored);
    QFETCH(int, index);
    const std::optional<int> read = SavedSelection::ReadIndex(stored);
    QCOMPARE(read.value_or(-1000), index);
}

void ShellTest::storedDeadline_data() {
    QTest::addColumn<QVariant>("stored");
    // Zero can mark a refusal because the lowest usable deadline is 1.
    QTest::addColumn<int>("seconds"); // 0 for unusable
    QTest::newRow("integer") << QVariant(30) << 30;
    QTest::newRow("text") << QVariant(u"2"_s) << 2;
    QTest::newRow("one second") << QVariant(u"1"_s) << 1;
    // The upper end itself is usable: 24 * 3600 = 86400. The row with 86401 shows that the next
    // second is not.
    QTest::newRow("a day") << QVariant(u"86400"_s) << 86400;
    // Leading zeros do not make the number octal: 0045 is 45.
    QTest::newRow("leading zeros") << QVariant(u"0045"_s) << 45;
    QTest::newRow("zero") << QVariant(u"0"_s) << 0;
    // A readable number, refused only because it lies below the range.
    QTest::newRow("negative") << QVariant(u"-5"_s) << 0;
    QTest::newRow("more than a day") << QVariant(u"86401"_s) << 0;
    // This is 2^32 + 1: cut down to 32 bits it would become 1, a usable deadline, so the overflow
    // must be noticed.
    QTest::newRow("beyond 32 bits") << QVariant(u"4294967297"_s) << 0;
    QTest::newRow("fraction") << QVariant(u"2.5"_s) << 0;
    QTest::newRow("with a unit") << QVariant(u"2s"_s) << 0;
    QTest::newRow("empty") << QVariant(QString()) << 0;
    QTest::newRow("missing") << QVariant() << 0;
}

void ShellTest::storedDeadline() {
    QFETCH(QVariant, stored);
    QFETCH(int, seconds);
    const auto read = RequestDeadline::ReadSeconds(stored);
    QCOMPARE(read.value_or(std::chrono::seconds(0)).count(), seconds);
}

void ShellTest::deadlineFromTheSettingsFile_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("seconds");
    // Empty content means that no file is written at all; 120 is the default deadline expected
    // back.
    QTest::newRow("no file") << QByteArray() << 120;
    QTest::newRow("stored") << QByteArray("[General]\ncurfrom=3\nrequestdeadline=7\n") << 7;
    // Zero parses as a number but fails the range, so the default stands in.
    QTest::newRow("unusable") << QByteArray("[General]\nrequestdeadline=0\n") << 120;
    // The key counts only in [General]; the same line under another group is passed over.
    QTest::newRow("in another group") << QByteArray("[Other]\nrequestdeadline=7\n") << 120;
}

void ShellTest::deadlineFromTheSettingsFile() {
    QFETCH(QByteArray, content);
    QFETCH(int, seconds);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    // Moves the folder that SettingsFile::Path asks QSettings for. It applies to the whole
    // process, so each row sets its own before Restore reads.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder.path());
    if (!content.isEmpty()) {
        // The file object ends with this block, which closes it and flushes its bytes before
        // Restore opens the same path.
        QFile file(folder.filePath(u"CurrencyConverter.conf"_s));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(content), content.size());
    }
    QCOMPARE(RequestDeadline::Restore().count(), seconds);
}

// Runs without a GUI application, so no display is needed.
QTEST_GUILESS_MAIN(ShellTest)
#include "ShellTest.moc"
