/*
 * Runs the assistant's script against a fake window and compares what happened as a list of text
 * lines. FakeHost, the signals of the character handed to it and RecordingPause write into the
 * same log, so calls, requests and pauses form one sequence. The pauses return at once and nothing
 * here advances the character's clock, so requests are logged when they are queued, not when they
 * play. DataDir gives a test its own copy of the character file, which it can spoil.
 */
#include "help/HelpAssistant.h"

#include <initializer_list>
#include <memory>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include "BuildSettings.h"
#include "help/AgentCharacter.h"
#include "help/AgentError.h"
#include "help/AssistantHost.h"
#include "help/CharacterWindow.h"
#include "help/DataDirectory.h"
#include "help/PlayerClock.h"
#include "help/ScriptPause.h"
#include "help/SpeechBalloon.h"
#include "tests/help/FakeClock.h"

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kMerlin =
    QDir(QStringLiteral(CC_BUILD_DATA_DIR)).filePath(u"msagent/chars/merlin.acs"_s);
// imaLeft's place in the window.
const QPoint kLeftArrow(485, 288);

// The window's side of the script: every call it receives and every request
// made to the character it is handed, in one log.
class FakeHost final : public help::AssistantHost {
public:
    bool helpMode = true;
    QString dataDirectory;
    // Away from the origin, so that a script that left out the window's place would log other
    // targets.
    QPoint windowTopLeft{100, 50};
    // While this is null the script walks the character over the screen. With a window set, the
    // character becomes its popup and the moves drop out.
    QWindow* anchor = nullptr;
    QStringList log;
    // Shared, so the character lives on after the HelpAssistant that handed it over is gone.
    std::shared_ptr<help::AgentCharacter> character;

    void ResetBackgroundCursor() override { log << u"ResetBackgroundCursor"_s; }
    bool HelpMode() const override { return helpMode; }
    QString DataDirectory() const override { return dataDirectory; }
    QPoint WindowTopLeft() const override { return windowTopLeft; }
    QPoint LeftArrowTopLeft() const override { return kLeftArrow; }
    QWindow* AnchorWindow() const override { return anchor; }
    void OpenRatesBoard() override { log << u"OpenRatesBoard"_s; }

    void SetHelpCharacter(std::shared_ptr<help::AgentCharacter> next) override {
        log << u"SetHelpCharacter"_s;
        // Letting go of the former character happens here, when the new one takes its place.
        character = std::move(next);
        // The lambdas hold a bare pointer to this host, so the host must outlive any signal of the
        // character. The member order fits that: character is declared after log and is therefore
        // destroyed before it.
        QObject::connect(character.get(), &help::AgentCharacter::RequestQueued, character.get(),
                         [this](const help::AgentRequest& r) { log << Describe(r); });
        QObject::connect(character.get(), &help::AgentCharacter::StopRequested, character.get(),
                         [this](const QString& types) { log << u"StopAll(%1)"_s.arg(types); });
    }

private:
    // Uses only the fields that matter to the kind of request: a Move to (615, 288) at speed 10
    // becomes "MoveTo(615, 288, 10)". The expected lists are compared with this text exactly,
    // spaces and quotes included.
    static QString Describe(const help::AgentRequest& r) {
        switch (r.kind) {
        case help::RequestKind::Show:
            return u"Show(%1)"_s.arg(r.fast ? u"true"_s : u"false"_s);
        case help::RequestKind::Hide:
            return u"Hide"_s;
        case help::RequestKind::Move:
            return u"MoveTo(%1, %2, %3)"_s.arg(r.target.x()).arg(r.target.y()).arg(r.speed);
        case help::RequestKind::Speak:
            return u"Speak(%1, \"%2\")"_s.arg(r.text, r.url);
        case help::RequestKind::Play:
            return u"Play(%1)"_s.arg(r.animation);
        }
        // Reached only by a value outside the cases above. With no default label, a compiler can
        // warn when a new kind is not handled.
        return {};
    }
};

// Pauses that only write their length into the host's log.
class RecordingPause final : public help::ScriptPause {
public:
    explicit RecordingPause(QStringList& log)
        : m_log(log) {}
    void Wait(int milliseconds) override { m_log << u"Pause(%1)"_s.arg(milliseconds); }

private:
    // A reference, so that pauses land between the host's own entries in the order they happen.
    // The log must outlive this object.
    QStringList& m_log;
};

// A data directory holding the character file (or something else there).
struct DataDir {
    QTemporaryDir dir;
    QString charactersFolder() const { return dir.filePath(u"msagent/chars"_s); }
    QString characterFile() const { return dir.filePath(u"msagent/chars/merlin.acs"_s); }

    // QFile::copy does not create folders, so mkpath has to come first. The temporary folder is
    // removed with this object, which must therefore live as long as a run that reads from it.
    DataDir() {
        QDir().mkpath(charactersFolder());
        QFile::copy(kMerlin, characterFile());
    }
};

// Each call of the factory makes a new clock at 0 and the tests keep no handle to it, so time
// stands still for the character.
help::ClockFactory StoppedClocks() {
    return [] { return std::make_unique<help_test::FakeClock>(); };
}

// The pause and the assistant live only for this call. What outlasts it is the log and the
// character that the host keeps.
void Run(FakeHost& host, bool credits) {
    RecordingPause pause(host.log);
    help::HelpAssistant(host, pause, StoppedClocks()).Run(credits);
}

// Follows the screen the test runs on: 1920 x 1080 gives "MoveTo(960, 540, 10)". Odd sizes are
// halved downwards.
QString ScreenCentreMove() {
    const QSize screen = QGuiApplication::primaryScreen()->size();
    return u"MoveTo(%1, %2, 10)"_s.arg(screen.width() / 2).arg(screen.height() / 2);
}

} // namespace

class HelpAssistantTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void helpVariantGreetsPointsAndOpensTheBoard();
    void creditsVariantNamesTheTeamAndStopsProcessing();
    void anchoredCharacterStandsByTheArrowsWithoutWalking_data();
    void anchoredCharacterStandsByTheArrowsWithoutWalking();
    void runsNothingButTheCursorReset_data();
    void runsNothingButTheCursorReset();
    void characterFilePath_data();
    void characterFilePath();
    void findsTheFileWithOrWithoutTrailingSeparator_data();
    void findsTheFileWithOrWithoutTrailingSeparator();
    void secondMoveFollowsTheWindow_data();
    void secondMoveFollowsTheWindow();
    void keepsTheCharacterUntilTheNextRunReplacesIt();
    void aBrokenCharacterFileStopsTheRunWithAnError();
    void dataDirectoryComesFromTheEnvironmentOrBesideTheProgram();
};

void HelpAssistantTest::helpVariantGreetsPointsAndOpensTheBoard() {
    DataDir data;
    FakeHost host;
    host.dataDirectory = data.dir.path();
    Run(host, false);
    // The whole list is compared, so an extra, missing or swapped entry fails as well.
    // SetHelpCharacter has to stand before Show, because the host starts listening to the
    // character in that call.
    QCOMPARE(host.log, (QStringList{
                           u"ResetBackgroundCursor"_s,
                           u"SetHelpCharacter"_s,
                           u"Show(false)"_s,
                           ScreenCentreMove(),
                           u"Speak(Need Help ?, \"\")"_s,
                           u"Pause(5000)"_s,
                           u"MoveTo(615, 288, 10)"_s, // 100 + 485 + 30, 50 + 288 - 50
                           u"Play(GestureRight)"_s,
                           u"Pause(5000)"_s,
                           u"Play(DoMagic1)"_s,
                           u"Pause(1700)"_s,
                           u"OpenRatesBoard"_s,
                       }));
}

// The credits make only the first move and do not open the board. Their last entry stops the
// playing of Processing, the animation that loops.
void HelpAssistantTest::creditsVariantNamesTheTeamAndStopsProcessing() {
    DataDir data;
    FakeHost host;
    host.dataDirectory = data.dir.path();
    Run(host, true);
    QCOMPARE(host.log, (QStringList{
                           u"ResetBackgroundCursor"_s,
                           u"SetHelpCharacter"_s,
                           u"Show(false)"_s,
                           ScreenCentreMove(),
                           u"Speak(by the Zorvel 06/06 Web team !, \"\")"_s,
                           u"Pause(8000)"_s,
                           u"Speak(%1, \"\")"_s.arg(QString::fromUtf8(product::kSecondCreditsLine)),
                           u"Play(Processing)"_s,
                           u"Pause(5000)"_s,
                           u"StopAll(Play)"_s,
                       }));
    // The assistant is gone by now, yet the character is still held by the host.
    QVERIFY(host.character != nullptr);
}

// Where windows are not placed on the screen, the character appears by the
// arrows as a popup of the window, and the script has no moves.
void HelpAssistantTest::anchoredCharacterStandsByTheArrowsWithoutWalking_data() {
    QTest::addColumn<bool>("credits");
    QTest::addColumn<QStringList>("script");
    // Both rows are the lists of the two tests above without their MoveTo entries.
    QTest::newRow("help") << false
                          << QStringList{
                                 u"ResetBackgroundCursor"_s, u"SetHelpCharacter"_s,
                                 u"Show(false)"_s,           u"Speak(Need Help ?, \"\")"_s,
                                 u"Pause(5000)"_s,           u"Play(GestureRight)"_s,
                                 u"Pause(5000)"_s,           u"Play(DoMagic1)"_s,
                                 u"Pause(1700)"_s,           u"OpenRatesBoard"_s,
                             };
    QTest::newRow("credits") << true
                             << QStringList{
                                    u"ResetBackgroundCursor"_s,
                                    u"SetHelpCharacter"_s,
                                    u"Show(false)"_s,
                                    u"Speak(by the Zorvel 06/06 Web team !, \"\")"_s,
                                    u"Pause(8000)"_s,
                                    u"Speak(%1, \"\")"_s.arg(
                                        QString::fromUtf8(product::kSecondCreditsLine)),
                                    u"Play(Processing)"_s,
                                    u"Pause(5000)"_s,
                                    u"StopAll(Play)"_s,
                                };
}

void HelpAssistantTest::anchoredCharacterStandsByTheArrowsWithoutWalking() {
    QFETCH(bool, credits);
    QFETCH(QStringList, script);
    DataDir data;
    // Declared before host so that it is destroyed after it: the character's windows name this one
    // as their transient parent.
    QWindow window;
    FakeHost host;
    host.dataDirectory = data.dir.path();
    host.anchor = &window;
    Run(host, credits);
    QCOMPARE(host.log, script);
    QVERIFY(host.character != nullptr);
    // The place the help script walks to in its second move, here taken without any move and in
    // the credits too.
    QCOMPARE(host.character->Position(), QPoint(615, 288)); // 100 + 485 + 30, 50 + 288 - 50
    // The list type is spelled out so that both addresses become QWidget pointers, whatever their
    // own types are.
    for (QWidget* floating :
         std::initializer_list<QWidget*>{&host.character->Window(), &host.character->Balloon()}) {
        QCOMPARE(floating->windowType(), Qt::ToolTip);
        QVERIFY(floating->testAttribute(Qt::WA_TranslucentBackground));
        // A widget has a window handle only once its native window exists, and the next line
        // dereferences it.
        QVERIFY(floating->windowHandle() != nullptr);
        QCOMPARE(floating->windowHandle()->transientParent(), &window);
    }
    // The character's position is where its hot spot lies, so the window's corner is up and to the
    // left of it. A hot spot of (10, 20) would put the corner at (605, 268).
    QCOMPARE(host.character->Window().pos(), QPoint(615, 288) - host.character->Data().hotSpot);
}

void HelpAssistantTest::runsNothingButTheCursorReset_data() {
    QTest::addColumn<bool>("helpMode");
    QTest::addColumn<QString>("place"); // where the data directory text points
    // The character file is in place for this row, so help mode alone keeps the script from
    // running.
    QTest::newRow("help mode off") << false << u"data"_s;
    QTest::newRow("no data directory") << true << u""_s;
    QTest::newRow("no character file") << true << u"empty"_s;
    QTest::newRow("a folder in place of the file") << true << u"folder"_s;
}

void HelpAssistantTest::runsNothingButTheCursorReset() {
    QFETCH(bool, helpMode);
    QFETCH(QString, place);
    DataDir data;
    QTemporaryDir empty;
    QTemporaryDir folder;
    // Makes merlin.acs itself a folder, so that the path exists but is not a file.
    QVERIFY(QDir().mkpath(folder.filePath(u"msagent/chars/merlin.acs"_s)));
    FakeHost host;
    host.helpMode = helpMode;
    // The row with an empty place falls through to the last branch and gets an empty directory
    // text.
    host.dataDirectory = place == u"data"_s     ? data.dir.path()
                         : place == u"empty"_s  ? empty.path()
                         : place == u"folder"_s ? folder.path()
                                                : QString();
    Run(host, false);
    // The cursor is reset even when nothing else runs. An absent file ends the run quietly, unlike
    // a broken one, which throws.
    QCOMPARE(host.log, QStringList{u"ResetBackgroundCursor"_s});
    QVERIFY(host.character == nullptr);
}

void HelpAssistantTest::characterFilePath_data() {
    QTest::addColumn<QString>("directory");
    QTest::addColumn<QString>("file");
    QTest::newRow("no trailing separator")
        << u"/usr/share/cc"_s << u"/usr/share/cc/msagent/chars/merlin.acs"_s;
    QTest::newRow("trailing separator")
        << u"/usr/share/cc/"_s << u"/usr/share/cc/msagent/chars/merlin.acs"_s;
    // The root is itself a separator, so a second one must not be added, which would give
    // "//msagent".
    QTest::newRow("root") << u"/"_s << u"/msagent/chars/merlin.acs"_s;
    QTest::newRow("relative") << u"data"_s << u"data/msagent/chars/merlin.acs"_s;
    // Without a directory the path stays empty; adding the file's part anyway would point into the
    // root folder.
    QTest::newRow("empty") << u""_s << u""_s;
}

void HelpAssistantTest::characterFilePath() {
    QFETCH(QString, directory);
    QFETCH(QString, file);
    QCOMPARE(help::HelpAssistant::CharacterFilePath(directory), file);
}

void HelpAssistantTest::findsTheFileWithOrWithoutTrailingSeparator_data() {
    QTest::addColumn<QString>("suffix");
    QTest::newRow("without") << u""_s;
    QTest::newRow("with") << u"/"_s;
}

void HelpAssistantTest::findsTheFileWithOrWithoutTrailingSeparator() {
    QFETCH(QString, suffix);
    DataDir data;
    FakeHost host;
    host.dataDirectory = data.dir.path() + suffix;
    Run(host, true);
    // Show is requested only after the character was read, so its entry proves that the file was
    // found.
    QVERIFY2(host.log.contains(u"Show(false)"_s), qPrintable(host.log.join(u", "_s)));
}

void HelpAssistantTest::secondMoveFollowsTheWindow_data() {
    QTest::addColumn<QPoint>("window");
    QTest::addColumn<QPoint>("target");
    // With the window at the origin the target is 485 + 30 and 288 - 50. The next rows add the
    // window's place to that: 310 + 515 = 825 and 125 + 238 = 363.
    QTest::newRow("design place") << QPoint(0, 0) << QPoint(515, 238);
    QTest::newRow("dragged") << QPoint(310, 125) << QPoint(825, 363);
    QTest::newRow("left of the screen") << QPoint(-600, -260) << QPoint(-85, -22);
    // Worked out as 16-bit signed values, which wrap.
    QTest::newRow("wraps") << QPoint(32760, 32700) << QPoint(33275 - 65536, 32938 - 65536);
}

void HelpAssistantTest::secondMoveFollowsTheWindow() {
    QFETCH(QPoint, window);
    QFETCH(QPoint, target);
    DataDir data;
    FakeHost host;
    host.dataDirectory = data.dir.path();
    host.windowTopLeft = window;
    Run(host, false);
    // The first move goes to the centre of the screen and does not depend on the window, so only
    // the second is compared.
    const QStringList moves = host.log.filter(u"MoveTo"_s);
    QCOMPARE(moves.size(), 2);
    // In the row "wraps", 32760 + 515 = 33275 is above 32767, so the x that is logged is 33275 -
    // 65536 = -32261.
    QCOMPARE(moves[1], u"MoveTo(%1, %2, 10)"_s.arg(target.x()).arg(target.y()));
}

void HelpAssistantTest::keepsTheCharacterUntilTheNextRunReplacesIt() {
    DataDir data;
    FakeHost host;
    host.dataDirectory = data.dir.path();
    Run(host, true);
    // A weak pointer, so that the test itself does not keep the first character alive.
    const std::weak_ptr<help::AgentCharacter> first = host.character;
    QVERIFY(!first.expired());
    QVERIFY(first.lock()->Busy()); // its requests wait for the clock

    Run(host, false);
    // Fails if anything still shares the first character once the host has taken the second.
    QVERIFY(first.expired());
    QVERIFY(host.character != nullptr);
}

void HelpAssistantTest::aBrokenCharacterFileStopsTheRunWithAnError() {
    DataDir data;
    QFile file(data.characterFile());
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The signature is right, so the file is refused for what follows it: the space and the b
    // stand where the version belongs and read as 25120.
    file.write("CCHR but not much else");
    // Closing writes out what is still buffered, so the run reads the broken text from disk.
    file.close();
    FakeHost host;
    host.dataDirectory = data.dir.path();
    try {
        Run(host, false);
        QFAIL("the run went on");
    } catch (const help::CharacterFileError& error) {
        QVERIFY2(QString::fromUtf8(error.what()).contains(data.characterFile()), error.what());
    }
    // The error leaves the run before SetHelpCharacter, so the host is not handed a character.
    QCOMPARE(host.log, QStringList{u"ResetBackgroundCursor"_s});
}

void HelpAssistantTest::dataDirectoryComesFromTheEnvironmentOrBesideTheProgram() {
    // bin/../share/currency-converter as installed, from this program's folder.
    const QString besideTheProgram =
        QDir::cleanPath(QCoreApplication::applicationDirPath() + u'/' +
                        QString::fromUtf8(product::kDataDirFromProgram));
    QVERIFY2(QDir::isAbsolutePath(besideTheProgram), qPrintable(besideTheProgram));
    // The environment belongs to the whole process, so the value found here is kept and put back
    // at the end.
    const QByteArray saved = qgetenv("CURRENCY_CONVERTER_DATA_DIR");
    qputenv("CURRENCY_CONVERTER_DATA_DIR", "/srv/converter");
    QCOMPARE(help::DataDirectory(), u"/srv/converter"_s);
    // A variable that is set but empty counts as not set, and the folder beside the program is
    // used.
    qputenv("CURRENCY_CONVERTER_DATA_DIR", "");
    QCOMPARE(help::DataDirectory(), besideTheProgram);
    qunsetenv("CURRENCY_CONVERTER_DATA_DIR");
    QCOMPARE(help::DataDirectory(), besideTheProgram);
    // A null value means that the variable was not set before the test, and then it is left unset.
    if (!saved.isNull())
        qputenv("CURRENCY_CONVERTER_DATA_DIR", saved);
}

// The character has real widgets and the script asks for the primary screen, so a plain core
// application would not do.
QTEST_MAIN(HelpAssistantTest)
#include "HelpAssistantTest.moc"
