#pragma once

#include <vector>

#include <QByteArray>
#include <QByteArrayView>
#include <QImage>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QStringView>

// The character file: one character's frames and named animations in the
// small binary format described in docs/character-file.md. The reader treats
// every file as hostile: each count and length is checked against fixed limits
// and against the bytes left before anything is allocated or decoded.
namespace help {

struct AnimationStep {
    int frame = 0;      // index into CharacterData::frames
    int durationMs = 0; // how long the frame stays on screen
};

struct Animation {
    QString name;
    // A looping animation plays until StopAll ends it, as "Processing" does.
    bool loops = false;
    std::vector<AnimationStep> steps;

    int TotalMs() const;
};

struct CharacterData {
    QString id;
    QSize frameSize;
    QPoint hotSpot; // the frame point that MoveTo places on the target point
    std::vector<QImage> frames;
    std::vector<Animation> animations;

    // Animation names compare without regard to case; nullptr when absent.
    const Animation* FindAnimation(QStringView name) const;
};

namespace character_file {

// Animations the player itself relies on; a file without them is refused.
inline constexpr const char16_t* kRestPose = u"RestPose";
inline constexpr const char16_t* kShow = u"Show";
inline constexpr const char16_t* kSpeak = u"Speak";
inline constexpr const char16_t* kMove = u"Move";
// Played when present: the character's leaving.
inline constexpr const char16_t* kHide = u"Hide";

inline constexpr int kVersion = 1;
inline constexpr qsizetype kMaxFileBytes = qsizetype{32} * 1024 * 1024;
inline constexpr int kMaxIdLength = 64;
inline constexpr int kMaxFrameSide = 512;
inline constexpr int kMaxFrames = 512;
inline constexpr qsizetype kMaxFrameBytes = qsizetype{1024} * 1024;
inline constexpr int kMaxAnimations = 128;
inline constexpr int kMaxNameLength = 64;
inline constexpr int kMaxSteps = 512;
inline constexpr int kMinStepMs = 10;
inline constexpr int kMaxStepMs = 10000;
// What the player keeps of a whole file, however each frame keeps within the
// limits above: the decoded pixels of every frame together (64 MiB at 4
// bytes each; Merlin has 0.4 Mi), and the rectangles of the frames' covered
// areas, one per run of non-transparent pixels in a row, which the window's
// mask is made of (Merlin has about 10,000).
inline constexpr qint64 kMaxTotalPixels = qint64{16} * 1024 * 1024;
inline constexpr qint64 kMaxTotalRuns = qint64{256} * 1024;

// The runs of non-transparent pixels, row by row: the rectangles of the
// frame's covered area.
qint64 CoveredRuns(const QImage& frame);

// Throws CharacterFileError, with the offset of the fault in the message.
CharacterData Parse(QByteArrayView bytes);
// Throws CharacterFileError when the file cannot be read or parsed.
CharacterData Read(const QString& path);

// The file's bytes; throws CharacterFileError for data the reader would
// refuse, so that nothing unreadable is ever written.
QByteArray Encode(const CharacterData& character);

} // namespace character_file

} // namespace help
