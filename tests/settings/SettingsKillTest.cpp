// The settings file survives a program killed while it writes: whatever the
// moment of the kill, the file holds exactly one of the two complete states
// the writer alternates between, byte for byte, or is not there yet.

#include <csignal>
#include <random>

#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include "settings/SavedSelection.h"
#include "settings/SettingsFile.h"

using namespace Qt::Literals::StringLiterals;

class SettingsKillTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void killedWhileWriting();
};

void SettingsKillTest::killedWhileWriting() {
    // The two states as a save writes them, each into a file of its own.
    QList<QByteArray> states;
    for (const int index : {4, 11}) {
        QTemporaryDir scratch;
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, scratch.path());
        settings::SavedSelection::SaveFrom(index);
        QFile file(scratch.filePath(settings::SettingsFile::FileName()));
        QVERIFY(file.open(QIODevice::ReadOnly));
        states << file.readAll();
        QVERIFY(states.last().contains("curfrom=" + QByteArray::number(index)));
    }
    QTemporaryDir config;
    QVERIFY(config.isValid());
    std::mt19937 random(20261216);
    std::uniform_int_distribution<int> after(5, 60);
    constexpr int kRounds = 40;
    for (int round = 0; round < kRounds; ++round) {
        QProcess writer;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"XDG_CONFIG_HOME"_s, config.path());
        environment.insert(u"XDG_CONFIG_DIRS"_s, config.filePath(u"xdg"_s));
        writer.setProcessEnvironment(environment);
        writer.start(QStringLiteral(SETTINGS_WRITER), {});
        QVERIFY(writer.waitForStarted());
        QTest::qWait(after(random));
        ::kill(static_cast<pid_t>(writer.processId()), SIGKILL);
        QVERIFY(writer.waitForFinished());

        QFile file(config.filePath(settings::SettingsFile::FileName()));
        if (!file.exists())
            continue; // killed before its first write
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray content = file.readAll();
        QVERIFY2(content == states[0] || content == states[1], content.constData());
    }
}

QTEST_GUILESS_MAIN(SettingsKillTest)
#include "SettingsKillTest.moc"
