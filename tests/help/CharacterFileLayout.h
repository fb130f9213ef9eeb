#pragma once

#include <optional>
#include <utility>
#include <vector>

#include <QByteArray>
#include <QColor>
#include <QSize>

// Character files for the tests, built field by field independently of the
// reader and writer, so that a test can spoil exactly one field or build a
// file that the writer would refuse.
namespace helptest {

// A PNG of one colour.
QByteArray Png(QSize size, QColor colour);
// A PNG of opaque and transparent pixels in turn: one covered run per two
// pixels, the most a row can have.
QByteArray CheckerboardPng(int side);

// A character file built field by field, independently of the writer, so
// that each case can spoil exactly one field.
struct FileLayout {
    struct Frame {
        QByteArray png;
        std::optional<quint32> length; // the written length, when it lies
    };
    struct Anim {
        QByteArray name;
        int flags = 0;
        std::vector<std::pair<int, int>> steps; // frame, milliseconds
    };

    QByteArray magic = "CCHR";
    int version = 1;
    int reserved = 0;
    QByteArray id = "Merlin";
    int width = 4;
    int height = 3;
    int hotX = 1;
    int hotY = 2;
    std::optional<int> frameCount;
    std::vector<Frame> frames{{Png({4, 3}, Qt::red), {}}, {Png({4, 3}, Qt::blue), {}}};
    std::optional<int> animationCount;
    std::vector<Anim> animations{
        {"RestPose", 0, {{0, 1000}}},
        {"Show", 0, {{1, 100}, {0, 100}}},
        {"Speak", 0, {{1, 120}, {0, 80}}},
        {"Move", 0, {{0, 160}}},
        {"Processing", 1, {{0, 150}, {1, 150}}},
    };
    QByteArray trailing;
    bool empty = false;

    QByteArray Bytes() const;
};

// A file within every limit of a single field: frameCount square frames of
// side pixels, each the same checkerboard.
FileLayout CheckerboardCharacter(int frameCount, int side);

} // namespace helptest
