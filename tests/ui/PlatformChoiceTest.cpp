// The choice of the X11 bridge in a Wayland session, from the environment
// and the command line.

#include "ui/PlatformChoice.h"

#include <map>
#include <string>
#include <vector>

#include <QTest>

using namespace Qt::Literals::StringLiterals;

class PlatformChoiceTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void platformChoice_data();
    void platformChoice();
};

void PlatformChoiceTest::platformChoice_data() {
    // The environment as NAME=VALUE words (VALUE may be empty), and the
    // command line after the program's name.
    QTest::addColumn<QStringList>("environment");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("bridge");
    // Both displays are set, which is the case for the bridge; many rows below add one thing to
    // it.
    const QStringList session{u"WAYLAND_DISPLAY=wayland-0"_s, u"DISPLAY=:0"_s};
    QTest::newRow("a Wayland session") << session << QStringList() << true;
    // The session type is enough to mark a Wayland session, even without WAYLAND_DISPLAY.
    QTest::newRow("session type only")
        << QStringList{u"XDG_SESSION_TYPE=wayland"_s, u"DISPLAY=:0"_s} << QStringList() << true;
    QTest::newRow("help argument") << session << QStringList{u"/Help"_s} << true;
    // The bridge needs an X server to talk to, so a missing DISPLAY rules it out, and so does an
    // empty one in the next row.
    QTest::newRow("no bridge") << QStringList{u"WAYLAND_DISPLAY=wayland-0"_s} << QStringList()
                               << false;
    QTest::newRow("empty DISPLAY")
        << QStringList{u"WAYLAND_DISPLAY=wayland-0"_s, u"DISPLAY="_s} << QStringList() << false;
    QTest::newRow("X11 session") << QStringList{u"XDG_SESSION_TYPE=x11"_s, u"DISPLAY=:0"_s}
                                 << QStringList() << false;
    QTest::newRow("empty WAYLAND_DISPLAY")
        << QStringList{u"WAYLAND_DISPLAY="_s, u"DISPLAY=:0"_s} << QStringList() << false;
    // A platform the user has named wins over the bridge; the empty value in the next row counts
    // as none.
    QTest::newRow("user's platform")
        << session + QStringList{u"QT_QPA_PLATFORM=wayland"_s} << QStringList() << false;
    QTest::newRow("empty QT_QPA_PLATFORM")
        << session + QStringList{u"QT_QPA_PLATFORM="_s} << QStringList() << true;
    QTest::newRow("-platform") << session << QStringList{u"-platform"_s, u"wayland"_s} << false;
    QTest::newRow("--platform after help")
        << session << QStringList{u"help"_s, u"--platform"_s, u"wayland"_s} << false;
    // Only the whole word is the option, so a longer word that starts with it changes nothing.
    QTest::newRow("platform as a value") << session << QStringList{u"-platformx"_s} << true;
}

void PlatformChoiceTest::platformChoice() {
    QFETCH(QStringList, environment);
    QFETCH(QStringList, arguments);
    QFETCH(bool, bridge);
    std::map<std::string, std::string> variables;
    for (const QString& entry : environment) {
        // Splits at the first '=': "DISPLAY=" gives an empty value, which is still different from
        // a variable that is absent.
        const qsizetype equals = entry.indexOf(u'=');
        variables[entry.left(equals).toStdString()] = entry.mid(equals + 1).toStdString();
    }
    // Answers like getenv: null for an absent name, "" for an empty value. The pointers lead into
    // variables, which must stay unchanged during the call.
    const auto lookup = [&](const char* name) -> const char* {
        const auto found = variables.find(name);
        return found == variables.end() ? nullptr : found->second.c_str();
    };
    // Word 0 takes the place of the program's name, as in main().
    std::vector<std::string> words{"currency-converter"};
    for (const QString& argument : arguments)
        words.push_back(argument.toStdString());
    // Filled only once words is complete: a later push_back could move the strings and leave these
    // pointers dangling.
    std::vector<const char*> argv;
    for (const std::string& word : words)
        argv.push_back(word.c_str());
    QCOMPARE(ui::PrefersX11Bridge(lookup, static_cast<int>(argv.size()), argv.data()), bridge);
}

QTEST_GUILESS_MAIN(PlatformChoiceTest)
#include "PlatformChoiceTest.moc"
