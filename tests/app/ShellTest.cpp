// The application shell's pure rules: the help-mode switch of the first
// argument and the reading of a stored selector index.

#include <QTest>
#include <QVariant>

#include "app/HelpModeSwitch.h"
#include "app/SavedSelection.h"

using namespace Qt::Literals::StringLiterals;

class ShellTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void helpMode_data();
    void helpMode();
    void storedIndex_data();
    void storedIndex();
};

void ShellTest::helpMode_data() {
    QTest::addColumn<QString>("firstArgument");
    QTest::addColumn<bool>("on");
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
    constexpr int unreadable = -1000;
    QTest::newRow("integer") << QVariant(17) << 17;
    QTest::newRow("decimal text") << QVariant(u"4"_s) << 4;
    QTest::newRow("negative text") << QVariant(u"-1"_s) << -1;
    QTest::newRow("largest") << QVariant(u"2147483647"_s) << 2147483647;
    QTest::newRow("smallest") << QVariant(u"-2147483648"_s) << -2147483647 - 1;
    QTest::newRow("beyond 32 bits") << QVariant(u"2147483648"_s) << unreadable;
    QTest::newRow("fraction") << QVariant(u"4.0"_s) << unreadable;
    QTest::newRow("plus sign") << QVariant(u"+4"_s) << unreadable;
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

QTEST_GUILESS_MAIN(ShellTest)
#include "ShellTest.moc"
