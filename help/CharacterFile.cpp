/*
 * Turns the bytes of a character file into a CharacterData and back. Read loads the bytes up to a
 * size cap and gives them to Parse, which walks them once, front to back, through a Cursor:
 * header, frames, animations, then the check for required names. The order matters, because the
 * frame size is what each picture is checked against and the frame count bounds the animations'
 * frame indexes. Encode writes the same layout and runs Parse over its own output before returning
 * it. Bad input ends in a thrown CharacterFileError, so callers get no half-filled character.
 */
#include "help/CharacterFile.h"

#include <cstdint>
#include <string>

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>

#include "help/AgentError.h"

using namespace Qt::StringLiterals;

namespace help {

// Length of one pass through the steps; a looping animation repeats it. For a parsed file the sum
// is at most 512 steps of 10000 ms, 5,120,000, which fits an int.
int Animation::TotalMs() const {
    int total = 0;
    for (const AnimationStep& step : steps)
        total += step.durationMs;
    return total;
}

// The result points into the animations vector, so adding or removing animations can leave it
// dangling. Parse also uses this search to refuse duplicates, so a parsed character has at most
// one match.
const Animation* CharacterData::FindAnimation(QStringView name) const {
    for (const Animation& animation : animations) {
        if (name.compare(animation.name, Qt::CaseInsensitive) == 0)
            return &animation;
    }
    return nullptr;
}

namespace character_file {

namespace {

// Four characters without a closing zero, so sizeof gives exactly the length of the signature,
// both when reading and when writing.
constexpr char kMagic[4] = {'C', 'C', 'H', 'R'};
// The one flag bit in use. The flags byte is read with this as its upper bound, so a file with
// other bits set is refused.
constexpr int kLoopsFlag = 1;

// Compares with fixed ASCII ranges, so the locale has no influence, and bytes from 0x80 up fail
// whether char is signed or unsigned.
bool IsNameCharacter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

// Reads little-endian fields, refusing to step past the end.
class Cursor {
public:
    // Keeps a view, not a copy: the bytes must outlive the cursor and the views that Take returns.
    explicit Cursor(QByteArrayView bytes)
        : m_bytes(bytes) {}

    qsizetype Offset() const { return m_offset; }
    qsizetype Left() const { return m_bytes.size() - m_offset; }

    // Reports the current offset, so a caller that has already stepped past the faulty field must
    // put the offset back first, as Bounded does.
    [[noreturn]] void Fail(const std::string& what) const {
        throw CharacterFileError("character file: " + what + " at byte " +
                                 std::to_string(m_offset));
    }

    QByteArrayView Take(qsizetype count, const char* what) {
        // Compares the count with what is left instead of adding it to the offset, so a huge count
        // cannot overflow. On failure the offset has not moved, and the message names the start of
        // the field.
        if (count < 0 || count > Left())
            Fail(std::string("file ends inside ") + what);
        const QByteArrayView part = m_bytes.sliced(m_offset, count);
        m_offset += count;
        return part;
    }

    std::uint32_t Unsigned(int width, const char* what) {
        const QByteArrayView raw = Take(width, what);
        std::uint32_t value = 0;
        // Goes from the last byte to the first, since the last is the most significant: bytes 2C
        // 01 give 0x01, then 0x012C, which is 300. The cast to an unsigned byte keeps values from
        // 0x80 up from being sign-extended. The width may be at most 4.
        for (int i = width - 1; i >= 0; --i)
            value = (value << 8) | static_cast<std::uint8_t>(raw[i]);
        return value;
    }

    // A field that must lie within [low, high].
    int Bounded(int width, const char* what, int low, int high) {
        const qsizetype at = m_offset;
        const std::uint32_t value = Unsigned(width, what);
        // Compared as unsigned, so a four-byte value above the int range counts as too large
        // instead of turning negative. This needs low and high to be zero or more.
        if (value < static_cast<std::uint32_t>(low) || value > static_cast<std::uint32_t>(high)) {
            // Steps back so that the message gives the first byte of the field, not the byte after
            // it.
            m_offset = at;
            Fail(std::string(what) + " " + std::to_string(value) + " is outside " +
                 std::to_string(low) + " to " + std::to_string(high));
        }
        return static_cast<int>(value);
    }

private:
    QByteArrayView m_bytes;
    qsizetype m_offset = 0;
};

// Reads one frame: a four-byte length, then that many bytes of PNG. The cursor moves by the stated
// length, however much of it the decoder uses, so the next frame is found independently of the
// picture's content.
QImage DecodeFrame(Cursor& cursor, QSize frameSize, int index) {
    const int length = cursor.Bounded(4, "frame length", 1, kMaxFrameBytes);
    const qsizetype start = cursor.Offset();
    const QByteArray png = cursor.Take(length, "a frame").toByteArray();
    QBuffer buffer;
    buffer.setData(png);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "png");
    reader.setAutoTransform(false);
    const std::string frame =
        "frame " + std::to_string(index) + " (byte " + std::to_string(start) + ")";
    // The header's size is checked before the pixels are allocated.
    if (reader.size() != frameSize) {
        throw CharacterFileError("character file: " + frame +
                                 " is not a PNG picture of the frame size");
    }
    QImage image = reader.read();
    // A good header does not mean good pixel data: a picture cut short passes the size check above
    // and fails only here.
    if (image.isNull() || image.size() != frameSize) {
        throw CharacterFileError("character file: " + frame +
                                 " cannot be decoded: " + reader.errorString().toStdString());
    }
    // One format for the frames whatever the PNG's colour type, at the 4 bytes per pixel that the
    // pixel budget is reckoned with.
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// Needs the final frame count, because step indexes are checked against it: with 3 frames, 0 to 2
// are accepted and 3 is refused.
Animation ReadAnimation(Cursor& cursor, int frameCount) {
    Animation animation;
    const int nameLength = cursor.Bounded(1, "animation name length", 1, kMaxNameLength);
    // Kept for the error message, as the cursor is already past the name when its characters are
    // checked.
    const qsizetype nameAt = cursor.Offset();
    const QByteArrayView name = cursor.Take(nameLength, "an animation name");
    for (const char c : name) {
        if (!IsNameCharacter(c)) {
            throw CharacterFileError("character file: animation name at byte " +
                                     std::to_string(nameAt) +
                                     " holds a character other than A-Z, a-z, 0-9, _");
        }
    }
    animation.name = QString::fromLatin1(name);
    animation.loops = cursor.Bounded(1, "animation flags", 0, kLoopsFlag) == kLoopsFlag;
    // At least one step of at least kMinStepMs, so a parsed animation has a frame to show and a
    // loop cannot take zero time.
    const int stepCount = cursor.Bounded(2, "step count", 1, kMaxSteps);
    animation.steps.reserve(static_cast<std::size_t>(stepCount));
    for (int i = 0; i < stepCount; ++i) {
        AnimationStep step;
        step.frame = cursor.Bounded(2, "frame index", 0, frameCount - 1);
        step.durationMs = cursor.Bounded(2, "step duration", kMinStepMs, kMaxStepMs);
        animation.steps.push_back(step);
    }
    return animation;
}

// Low byte first, the counterpart of Cursor::Unsigned: 300 in two bytes becomes 2C 01. Bits that
// do not fit the width are dropped silently.
void PutUnsigned(QByteArray& out, std::uint32_t value, int width) {
    for (int i = 0; i < width; ++i)
        out.append(static_cast<char>((value >> (8 * i)) & 0xFF));
}

} // namespace

qint64 CoveredRuns(const QImage& frame) {
    const QImage argb = frame.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    qint64 runs = 0;
    for (int y = 0; y < argb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        // Starts afresh on each row, so a shape two rows high counts as two runs. A row with alpha
        // 0, 255, 128, 0, 7 has two: columns 1 to 2 and column 4.
        bool covered = false;
        for (int x = 0; x < argb.width(); ++x) {
            const bool here = qAlpha(line[x]) != 0;
            if (here && !covered)
                ++runs;
            covered = here;
        }
    }
    return runs;
}

CharacterData Parse(QByteArrayView bytes) {
    // Checked here as well as by the cap in Read, since Parse also takes bytes that did not come
    // from a file.
    if (bytes.size() > kMaxFileBytes) {
        throw CharacterFileError("character file: larger than " + std::to_string(kMaxFileBytes) +
                                 " bytes");
    }
    Cursor cursor(bytes);
    if (cursor.Take(sizeof kMagic, "the signature") != QByteArrayView(kMagic, sizeof kMagic))
        throw CharacterFileError("character file: not a character file (bad signature)");
    cursor.Bounded(2, "format version", kVersion, kVersion);
    cursor.Bounded(2, "reserved field", 0, 0);

    CharacterData character;
    const int idLength = cursor.Bounded(2, "identifier length", 1, kMaxIdLength);
    const qsizetype idAt = cursor.Offset();
    const QByteArrayView id = cursor.Take(idLength, "the identifier");
    character.id = QString::fromUtf8(id);
    // Invalid UTF-8 is replaced during decoding, so encoding it again gives different bytes. A
    // zero character would survive that round trip and needs its own test.
    if (character.id.toUtf8() != id || character.id.contains(QChar(0))) {
        throw CharacterFileError("character file: identifier at byte " + std::to_string(idAt) +
                                 " is not UTF-8 text");
    }
    const int width = cursor.Bounded(2, "frame width", 1, kMaxFrameSide);
    const int height = cursor.Bounded(2, "frame height", 1, kMaxFrameSide);
    character.frameSize = QSize(width, height);
    // The upper bounds depend on the size just read, so the hot spot lies inside the frame.
    const int hotX = cursor.Bounded(2, "hot spot x", 0, width - 1);
    const int hotY = cursor.Bounded(2, "hot spot y", 0, height - 1);
    character.hotSpot = QPoint(hotX, hotY);

    const int frameCount = cursor.Bounded(2, "frame count", 1, kMaxFrames);
    // The budgets hold for the whole file: checked before the pixels are
    // decoded, and frame by frame for the covered runs.
    const qint64 pixels = qint64{width} * height * frameCount;
    // Frames of 512 x 512 have 262,144 pixels each: 64 of them hit the budget exactly and pass, 65
    // are refused.
    if (pixels > kMaxTotalPixels) {
        throw CharacterFileError("character file: " + std::to_string(frameCount) + " frames of " +
                                 std::to_string(width) + " x " + std::to_string(height) + " are " +
                                 std::to_string(pixels) + " pixels, more than the " +
                                 std::to_string(kMaxTotalPixels) + " a character may have");
    }
    qint64 runs = 0;
    for (int i = 0; i < frameCount; ++i) {
        character.frames.push_back(DecodeFrame(cursor, character.frameSize, i));
        // Added up after each frame, so a costly file is dropped early. A 512 x 512 checkerboard
        // has 256 runs in each of 512 rows, 131,072 in all: two such frames just fit, a third is
        // refused.
        runs += CoveredRuns(character.frames.back());
        if (runs > kMaxTotalRuns) {
            throw CharacterFileError("character file: the covered areas of frames 0 to " +
                                     std::to_string(i) + " are more than " +
                                     std::to_string(kMaxTotalRuns) +
                                     " rectangles (too finely cut transparency)");
        }
    }

    const int animationCount = cursor.Bounded(2, "animation count", 1, kMaxAnimations);
    for (int i = 0; i < animationCount; ++i) {
        // Taken before the animation is read, so a duplicate is reported at the byte where its
        // entry begins.
        const qsizetype at = cursor.Offset();
        Animation animation = ReadAnimation(cursor, frameCount);
        // Must come before the push_back, or the animation would find itself. Case is ignored, so
        // "show" after "Show" is a duplicate.
        if (character.FindAnimation(animation.name) != nullptr) {
            throw CharacterFileError("character file: animation \"" + animation.name.toStdString() +
                                     "\" at byte " + std::to_string(at) + " appears twice");
        }
        character.animations.push_back(std::move(animation));
    }
    // The animations must end exactly at the end of the data; anything appended makes the file
    // invalid.
    if (cursor.Left() != 0)
        cursor.Fail(std::to_string(cursor.Left()) + " unexpected bytes after the animations");

    // Done last, when the animations are all known. Hide is not in the list, as the player can do
    // without it.
    for (const char16_t* required : {kRestPose, kShow, kSpeak, kMove}) {
        if (character.FindAnimation(QStringView(required)) == nullptr) {
            throw CharacterFileError("character file: the animation \"" +
                                     QString::fromUtf16(required).toStdString() + "\" is missing");
        }
    }
    return character;
}

CharacterData Read(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw CharacterFileError("cannot open the character file " + path.toStdString() + ": " +
                                 file.errorString().toStdString());
    }
    // One byte more than the limit is enough to tell an oversized file.
    const QByteArray bytes = file.read(kMaxFileBytes + 1);
    // QFile::read returns an empty array both on failure and at the end of the file, so the error
    // state is asked for. An empty file passes here and is refused by Parse for its missing
    // signature.
    if (file.error() != QFileDevice::NoError) {
        throw CharacterFileError("cannot read the character file " + path.toStdString() + ": " +
                                 file.errorString().toStdString());
    }
    // Parse knows only offsets, so the path is put in front of its message here.
    try {
        return Parse(bytes);
    } catch (const CharacterFileError& error) {
        throw CharacterFileError(path.toStdString() + ": " + error.what());
    }
}

// Writes the fields in the order Parse reads them; a change of layout has to be made in both,
// together with kVersion.
QByteArray Encode(const CharacterData& character) {
    QByteArray out(kMagic, sizeof kMagic);
    PutUnsigned(out, kVersion, 2);
    PutUnsigned(out, 0, 2);
    const QByteArray id = character.id.toUtf8();
    PutUnsigned(out, static_cast<std::uint32_t>(id.size()), 2);
    out.append(id);
    PutUnsigned(out, static_cast<std::uint32_t>(character.frameSize.width()), 2);
    PutUnsigned(out, static_cast<std::uint32_t>(character.frameSize.height()), 2);
    PutUnsigned(out, static_cast<std::uint32_t>(character.hotSpot.x()), 2);
    PutUnsigned(out, static_cast<std::uint32_t>(character.hotSpot.y()), 2);
    PutUnsigned(out, static_cast<std::uint32_t>(character.frames.size()), 2);
    for (const QImage& frame : character.frames) {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "png");
        if (!writer.write(frame)) {
            throw CharacterFileError("cannot encode a frame: " +
                                     writer.errorString().toStdString());
        }
        // The length goes before the picture but is known only once the PNG has been written,
        // hence the separate buffer.
        PutUnsigned(out, static_cast<std::uint32_t>(png.size()), 4);
        out.append(png);
    }
    PutUnsigned(out, static_cast<std::uint32_t>(character.animations.size()), 2);
    for (const Animation& animation : character.animations) {
        const QByteArray name = animation.name.toLatin1();
        PutUnsigned(out, static_cast<std::uint32_t>(name.size()), 1);
        out.append(name);
        PutUnsigned(out, animation.loops ? kLoopsFlag : 0, 1);
        PutUnsigned(out, static_cast<std::uint32_t>(animation.steps.size()), 2);
        for (const AnimationStep& step : animation.steps) {
            PutUnsigned(out, static_cast<std::uint32_t>(step.frame), 2);
            PutUnsigned(out, static_cast<std::uint32_t>(step.durationMs), 2);
        }
    }
    // Out-of-range fields were written truncated; the reader finds them.
    Parse(out);
    return out;
}

} // namespace character_file

} // namespace help
