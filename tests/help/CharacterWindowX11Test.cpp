#include <QDir>
#include <QGuiApplication>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include "help/AgentCharacter.h"
#include "help/CharacterFile.h"
#include "help/CharacterWindow.h"
#include "help/PlayerClock.h"
#include "help/ScriptPause.h"

using namespace Qt::Literals::StringLiterals;

namespace {

QString Run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished() || process.exitCode() != 0)
        return {};
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

} // namespace

// The character on a real X server: a 32-bit (translucent) window that asks
// to stay above the others and is shown without taking the focus.
class CharacterWindowX11Test : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void characterWindowIsTranslucentOnTopAndUnfocused();
    void clicksWaitUntilTheScriptPauseEnds();
};

void CharacterWindowX11Test::characterWindowIsTranslucentOnTopAndUnfocused() {
    QWidget main;
    main.resize(300, 200);
    main.show();
    main.activateWindow();
    QVERIFY(QTest::qWaitForWindowExposed(&main));

    help::AgentCharacter character(
        help::character_file::Read(
            QDir(QStringLiteral(CC_BUILD_DATA_DIR)).filePath(u"msagent/chars/merlin.acs"_s)),
        std::make_unique<help::EventLoopClock>());
    character.Show(true);
    character.MoveTo(200, 150, 0);
    QTRY_VERIFY(character.Window().isVisible());
    QVERIFY(QTest::qWaitForWindowExposed(&character.Window()));
    QTRY_COMPARE(character.Position(), QPoint(200, 150));

    const WId id = character.Window().winId();
    const QString info = Run(u"xwininfo"_s, {u"-id"_s, QString::number(id)});
    QVERIFY2(info.contains(u"Depth: 32"_s), qPrintable(info));
    const QString properties = Run(u"xprop"_s, {u"-id"_s, QString::number(id)});
    QVERIFY2(properties.contains(u"_NET_WM_STATE_ABOVE"_s), qPrintable(properties));
    QVERIFY2(properties.contains(u"_NET_WM_WINDOW_TYPE_UTILITY"_s) ||
                 properties.contains(u"_NET_WM_WINDOW_TYPE_TOOLTIP"_s),
             qPrintable(properties));
    // Not asking for the focus: the window manager's hint says so.
    QVERIFY2(properties.contains(u"Client accepts input or input focus: False"_s),
             qPrintable(properties));
    QVERIFY(QGuiApplication::focusWindow() != character.Window().windowHandle());
}

// A click made while the script pauses reaches the window after the pause.
// However long xdotool takes, the script keeps pausing until the click has
// been made and one pause more has passed, in which the click reaches this
// program; none of it may be delivered before the last pause ends.
void CharacterWindowX11Test::clicksWaitUntilTheScriptPauseEnds() {
    struct ClickTarget : QWidget {
        int presses = 0;
        void mousePressEvent(QMouseEvent*) override { ++presses; }
    } target;
    target.setGeometry(100, 100, 200, 150);
    target.show();
    QVERIFY(QTest::qWaitForWindowExposed(&target));
    const QPoint centre = target.mapToGlobal(QPoint(100, 75));

    QProcess xdotool;
    xdotool.start(u"xdotool"_s, {u"mousemove"_s, QString::number(centre.x()),
                                 QString::number(centre.y()), u"click"_s, u"1"_s});
    help::EventLoopPause pause;
    int pausesSinceTheClick = -1;
    for (int pauses = 0; pausesSinceTheClick < 1; ++pauses) {
        QVERIFY2(pauses < 300, "xdotool never finished");
        pause.Wait(200);
        QCOMPARE(target.presses, 0);
        if (xdotool.state() == QProcess::NotRunning)
            ++pausesSinceTheClick;
    }
    QCOMPARE(xdotool.exitStatus(), QProcess::NormalExit);
    QCOMPARE(xdotool.exitCode(), 0);
    QTRY_COMPARE(target.presses, 1);
}

QTEST_MAIN(CharacterWindowX11Test)
#include "CharacterWindowX11Test.moc"
