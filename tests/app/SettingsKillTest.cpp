// The settings file survives a program killed while it writes: whatever the
// moment of the kill, the file reads back whole, with a selector index.

#include <csignal>
#include <random>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "app/SavedSelection.h"
#include "app/SettingsFile.h"

using namespace Qt::Literals::StringLiterals;

// Starts a separate writer program, kills it and checks the file it leaves, over and over.
class SettingsKillTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void killedWhileWriting();
};

void SettingsKillTest::killedWhileWriting() {
    // The folder outlives the rounds, so each writer starts from the file that the previous kill
    // left behind.
    QTemporaryDir config;
    QVERIFY(config.isValid());
    // The fixed seed gives the same sequence of random numbers in each run.
    std::mt19937 random(20261216);
    // Milliseconds between start and kill, both ends included.
    std::uniform_int_distribution<int> after(5, 60);
    constexpr int kRounds = 40;
    for (int round = 0; round < kRounds; ++round) {
        QProcess writer;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Points the writer at the temporary folder, away from the user's own settings.
        environment.insert(u"XDG_CONFIG_HOME"_s, config.path());
        writer.setProcessEnvironment(environment);
        writer.start(QStringLiteral(SETTINGS_WRITER), {});
        QVERIFY(writer.waitForStarted());
        QTest::qWait(after(random));
        ::kill(static_cast<pid_t>(writer.processId()), SIGKILL);
        // The writer must be gone before the file is read, or the check could meet a write still
        // in progress.
        QVERIFY(writer.waitForFinished());

        QFile file(config.filePath(u"CurrencyConverter.conf"_s));
        if (!file.exists())
            continue; // killed before its first write
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray content = file.readAll();
        const std::optional<QByteArray> stored = SettingsFile::Value(content, "curfrom");
        // A file that exists must hold the key: an empty or cut-off one fails here, with its
        // content as the message.
        QVERIFY2(stored.has_value(), content.constData());
        const std::optional<int> index = SavedSelection::ReadIndex(*stored);
        // ReadIndex accepts any int, so the test itself checks for 0 to 17.
        QVERIFY2(index && *index >= 0 && *index < 18, stored->constData());
    }
}

QTEST_GUILESS_MAIN(SettingsKillTest)
#include "SettingsKillTest.moc"
