// Writes a character file that keeps every field within its limit but goes
// beyond the reader's budget for a whole file: 512 frames of 512 x 512, each
// a checkerboard of transparency. Usage: hostile-character OUTPUT
#include <cstdio>

#include <QFile>
#include <QGuiApplication>

#include "tests/help/CharacterFileLayout.h"

int main(int argc, char* argv[]) {
    // The PNG writer is a plugin, found through the application object.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: hostile-character OUTPUT\n");
        return 2;
    }
    const QByteArray bytes = helptest::CheckerboardCharacter(512, 512).Bytes();
    QFile file(QString::fromLocal8Bit(argv[1]));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.flush()) {
        std::fprintf(stderr, "hostile-character: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
