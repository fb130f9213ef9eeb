// Renders the character speaking, as the player shows it, into a PNG:
//   character-preview <character file> <output.png> [text]
// The character window and its balloon are grabbed and laid on a plain
// desktop at their places, for the picture in docs/character-file.md.

#include <cstdio>
#include <exception>

#include <QApplication>
#include <QElapsedTimer>
#include <QLinearGradient>
#include <QPainter>

#include "help/AgentCharacter.h"
#include "help/CharacterFile.h"
#include "help/CharacterWindow.h"
#include "help/PlayerClock.h"
#include "help/SpeechBalloon.h"

using namespace Qt::StringLiterals;

namespace {

constexpr int kBorder = 24;
// Into the talk: the mouth is open and the balloon up.
constexpr int kSnapshotMs = 160;

void RunEventsFor(int milliseconds) {
    QElapsedTimer elapsed;
    elapsed.start();
    while (elapsed.elapsed() < milliseconds)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

} // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 3 && args.size() != 4) {
        std::fprintf(stderr, "usage: character-preview <character file> <output.png> [text]\n");
        return 2;
    }
    try {
        help::AgentCharacter character(help::character_file::Read(args.at(1)),
                                       std::make_unique<help::EventLoopClock>());
        character.Show(true);
        character.Speak(args.size() == 4 ? args.at(3) : u"Need Help ?"_s, QString());
        RunEventsFor(kSnapshotMs);

        const QRect body = character.Window().geometry();
        const bool speaking = character.Balloon().isVisible();
        const QRect balloon = character.Balloon().geometry();
        const QRect both =
            (speaking ? body.united(balloon) : body).adjusted(-kBorder, -kBorder, kBorder, kBorder);
        QImage canvas(both.size(), QImage::Format_RGB32);
        QPainter painter(&canvas);
        QLinearGradient desktop(0, 0, 0, canvas.height());
        desktop.setColorAt(0, QColor(0xE9, 0xEE, 0xF4));
        desktop.setColorAt(1, QColor(0xC9, 0xD3, 0xDF));
        painter.fillRect(canvas.rect(), desktop);
        painter.drawPixmap(body.topLeft() - both.topLeft(), character.Window().grab());
        if (speaking)
            painter.drawPixmap(balloon.topLeft() - both.topLeft(), character.Balloon().grab());
        painter.end();
        if (!canvas.save(args.at(2)))
            throw std::runtime_error("cannot write " + args.at(2).toStdString());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "character-preview: %s\n", error.what());
        return 1;
    }
    return 0;
}
