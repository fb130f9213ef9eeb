/*
 * Checks the reader and writer of character files against bytes that FileLayout builds without
 * either of them. Many cases spoil a good layout, turn it into bytes and pass those to Refusal,
 * which makes an acceptance or a typed error into a value that can be compared. Others use cut,
 * altered or oversized bytes, a round trip through the writer, and files read from disk. The
 * table-driven tests take their rows from the function of the same name ending in _data, which Qt
 * Test runs first.
 */
#include "help/CharacterFile.h"

#include <functional>
#include <optional>
#include <vector>

#include <QBuffer>
#include <QDir>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QTest>

#include "help/AgentError.h"
#include "tests/help/CharacterFileLayout.h"

using namespace Qt::Literals::StringLiterals;
namespace file = help::character_file;
using helptest::FileLayout;
using helptest::Png;

namespace {

using Corruption = std::function<void(FileLayout&)>;

// The reader's verdict on the bytes: empty when it accepted them.
std::optional<QString> Refusal(QByteArrayView bytes) {
    // Only CharacterFileError counts as a refusal. Another kind of exception is not caught here,
    // so it cannot pass for one.
    try {
        file::Parse(bytes);
        return std::nullopt;
    } catch (const help::CharacterFileError& error) {
        return QString::fromUtf8(error.what());
    }
}

} // namespace

// Lets a Corruption be a column of a test table, whose values are carried by meta-type.
Q_DECLARE_METATYPE(Corruption)

class CharacterFileTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void readsTheGoodFileBuiltFieldByField();
    void refusesCorruptFiles_data();
    void refusesCorruptFiles();
    void refusesEveryTruncation();
    void survivesEveryFlippedByte();
    void refusesAnOversizedFile();
    void keepsToTheWholeFilesBudget_data();
    void keepsToTheWholeFilesBudget();
    void writerRoundTripsAndRefusesWhatTheReaderWould();
    void readReportsThePathOfAMissingFileOrAFolder();
    void committedCharacterHasEveryAnimationTheScriptPlays();
};

void CharacterFileTest::readsTheGoodFileBuiltFieldByField() {
    const help::CharacterData data = file::Parse(FileLayout().Bytes());
    QCOMPARE(data.id, u"Merlin"_s);
    QCOMPARE(data.frameSize, QSize(4, 3));
    QCOMPARE(data.hotSpot, QPoint(1, 2));
    QCOMPARE(data.frames.size(), 2U);
    // The last pixel of a 4 x 3 frame. A frame read with its sides swapped, 3 x 4, would have no
    // pixel at x = 3.
    QCOMPARE(data.frames[0].pixelColor(3, 2), QColor(Qt::red));
    QCOMPARE(data.frames[1].pixelColor(0, 0), QColor(Qt::blue));
    QCOMPARE(data.animations.size(), 5U);
    // The odd spelling pins that names are found whatever their case. The row "same name twice"
    // below rests on the same rule, with "speak" against "Speak".
    const help::Animation* show = data.FindAnimation(u"sHoW");
    QVERIFY(show != nullptr);
    QCOMPARE(show->steps.size(), 2U);
    QCOMPARE(show->steps[0].frame, 1);
    QCOMPARE(show->steps[0].durationMs, 100);
    QCOMPARE(show->TotalMs(), 200);
    QVERIFY(!show->loops);
    // Flags 1 in the layout comes back as loops, flags 0 as an animation that ends.
    QVERIFY(data.FindAnimation(u"Processing")->loops);
    QVERIFY(data.FindAnimation(u"Wave") == nullptr);
}

void CharacterFileTest::refusesCorruptFiles_data() {
    QTest::addColumn<Corruption>("corrupt");
    QTest::addColumn<QString>("message");

    // Takes each lambda as a Corruption, because a table row accepts only a value of its column's
    // own type.
    const auto row = [](const char* name, Corruption corrupt, const QString& message) {
        QTest::newRow(name) << corrupt << message;
    };
    row(
        "empty file", [](FileLayout& s) { s.empty = true; }, u"file ends inside the signature"_s);
    row(
        "other signature", [](FileLayout& s) { s.magic = "RIFF"; }, u"bad signature"_s);
    row(
        "later version", [](FileLayout& s) { s.version = 2; }, u"format version 2 is outside"_s);
    row(
        "reserved field set", [](FileLayout& s) { s.reserved = 1; }, u"reserved field 1"_s);
    row(
        "empty identifier", [](FileLayout& s) { s.id.clear(); }, u"identifier length 0"_s);
    row(
        "long identifier", [](FileLayout& s) { s.id = QByteArray(65, 'M'); },
        u"identifier length 65"_s);
    // The bytes FF and FE never occur in UTF-8.
    row(
        "identifier not UTF-8", [](FileLayout& s) { s.id = "Mer\xff\xfe"; }, u"not UTF-8"_s);
    // The length of 6 is given because a QByteArray made from the bare literal would end at the
    // NUL and hold a valid "Mer".
    row(
        "identifier with NUL", [](FileLayout& s) { s.id = QByteArray("Mer\0in", 6); },
        u"not UTF-8"_s);
    row(
        "zero width", [](FileLayout& s) { s.width = 0; }, u"frame width 0"_s);
    row(
        "huge height", [](FileLayout& s) { s.height = 513; }, u"frame height 513"_s);
    // The frame is 4 wide, so its last column is 3 and a hot spot at 4 is one past it.
    row(
        "hot spot right of frame", [](FileLayout& s) { s.hotX = 4; },
        u"hot spot x 4 is outside 0 to 3"_s);
    row(
        "hot spot below frame", [](FileLayout& s) { s.hotY = 3; }, u"hot spot y 3"_s);
    row(
        "no frames", [](FileLayout& s) { s.frameCount = 0; }, u"frame count 0"_s);
    row(
        "too many frames", [](FileLayout& s) { s.frameCount = 513; }, u"frame count 513"_s);
    // Two frames are stored, so the reader takes the start of the animations for the length of a
    // third. The count 5, the name length 8 and the R of RestPose are the bytes 05 00 08 52, which
    // read as 1376256005.
    row(
        "more frames counted than stored", [](FileLayout& s) { s.frameCount = 3; },
        u"frame length"_s);
    row(
        "empty frame", [](FileLayout& s) { s.frames[1].length = 0; }, u"frame length 0"_s);
    // 100000 is more than the file has left but within the limit for one frame, so the refusal is
    // about the end of the file and not about the range.
    row(
        "frame past the end", [](FileLayout& s) { s.frames[1].length = 100000; },
        u"file ends inside a frame"_s);
    // 2097152 bytes are also far more than the file holds, yet the message names the limit: the
    // range is checked before the bytes are looked for.
    row(
        "frame over the limit", [](FileLayout& s) { s.frames[0].length = 2U * 1024 * 1024; },
        u"frame length 2097152 is outside"_s);
    // A valid PNG, but 5 wide where the layout says 4. The message has to name the second frame,
    // which has index 1.
    row(
        "frame of another size",
        [](FileLayout& s) {
            s.frames[1].png = Png({5, 3}, Qt::red);
        },
        u"frame 1 (byte"_s);
    row(
        "frame not a PNG", [](FileLayout& s) { s.frames[0].png = QByteArray(60, 'x'); },
        u"is not a PNG picture of the frame size"_s);
    // The closing IEND chunk of a PNG takes 12 bytes, so cutting 16 also takes 4 from the chunk
    // before it, while the header with the picture's size stays whole. The written length follows
    // the cut, so the refusal comes from decoding and not from a wrong length.
    row(
        "frame cut inside its pixels", [](FileLayout& s) { s.frames[0].png.chop(16); },
        u"cannot be decoded"_s);
    row(
        "no animations", [](FileLayout& s) { s.animationCount = 0; }, u"animation count 0"_s);
    row(
        "empty name", [](FileLayout& s) { s.animations[4].name.clear(); },
        u"animation name length 0"_s);
    row(
        "name with a space", [](FileLayout& s) { s.animations[4].name = "Do Magic"; },
        u"other than A-Z"_s);
    row(
        "unknown flag", [](FileLayout& s) { s.animations[4].flags = 2; }, u"animation flags 2"_s);
    row(
        "no steps", [](FileLayout& s) { s.animations[4].steps.clear(); }, u"step count 0"_s);
    // steps[0].first is the frame index of Show's first step; with two frames stored, 2 is the
    // first index that points at none.
    row(
        "frame index past the frames", [](FileLayout& s) { s.animations[1].steps[0].first = 2; },
        u"frame index 2 is outside 0 to 1"_s);
    row(
        "step too short", [](FileLayout& s) { s.animations[1].steps[0].second = 5; },
        u"step duration 5"_s);
    row(
        "step too long", [](FileLayout& s) { s.animations[1].steps[0].second = 10001; },
        u"step duration 10001"_s);
    row(
        "same name twice", [](FileLayout& s) { s.animations[4].name = "speak"; },
        u"\"speak\" at byte"_s);
    row(
        "bytes after the end", [](FileLayout& s) { s.trailing = "!"; }, u"1 unexpected bytes"_s);
    // Move is the fourth animation, at index 3. As animationCount is not set, the written count
    // drops to 4 with the erasure, and the file stays well formed apart from the absent pose.
    row(
        "no move pose", [](FileLayout& s) { s.animations.erase(s.animations.begin() + 3); },
        u"\"Move\" is missing"_s);
    row(
        "no rest pose", [](FileLayout& s) { s.animations.erase(s.animations.begin()); },
        u"\"RestPose\" is missing"_s);
}

void CharacterFileTest::refusesCorruptFiles() {
    QFETCH(Corruption, corrupt);
    QFETCH(QString, message);
    FileLayout layout;
    // Each row starts from a new good layout, so the corruption is the only thing that can cause
    // the refusal.
    corrupt(layout);
    const std::optional<QString> refusal = Refusal(layout.Bytes());
    // This has to come first: the next two checks dereference refusal, which is allowed only when
    // it holds a value.
    QVERIFY2(refusal.has_value(), "the reader accepted the file");
    QVERIFY2(refusal->startsWith(u"character file: "_s), qPrintable(*refusal));
    QVERIFY2(refusal->contains(message), qPrintable(*refusal));
}

// Tries every length from 0 to one byte less than the whole. None may be accepted, because the
// counts and lengths already read announce more than the cut file still holds.
void CharacterFileTest::refusesEveryTruncation() {
    const QByteArray bytes = FileLayout().Bytes();
    for (qsizetype length = 0; length < bytes.size(); ++length) {
        const std::optional<QString> refusal = Refusal(bytes.first(length));
        QVERIFY2(refusal.has_value(), qPrintable(u"accepted %1 bytes"_s.arg(length)));
    }
}

// Each flipped byte is either refused with the typed error or read into a
// consistent character: frames of the frame size, steps within the frames.
void CharacterFileTest::survivesEveryFlippedByte() {
    const QByteArray good = FileLayout().Bytes();
    int refused = 0;
    for (qsizetype at = 0; at < good.size(); ++at) {
        QByteArray bytes = good;
        // XOR with 0x5A turns over four bits and so never leaves the byte as it was: 01 becomes
        // 5B.
        bytes[at] = static_cast<char>(bytes[at] ^ 0x5A);
        try {
            const help::CharacterData data = file::Parse(bytes);
            for (const QImage& frame : data.frames)
                QCOMPARE(frame.size(), data.frameSize);
            for (const help::Animation& animation : data.animations) {
                for (const help::AnimationStep& step : animation.steps)
                    QVERIFY(step.frame >= 0 && step.frame < int(data.frames.size()));
            }
        } catch (const help::CharacterFileError&) {
            ++refused;
        }
    }
    // Without this floor, a reader that let nearly everything through would pass as long as the
    // characters it made were consistent.
    QVERIFY(refused > good.size() / 2);
}

void CharacterFileTest::refusesAnOversizedFile() {
    QByteArray bytes = FileLayout().Bytes();
    // Zeros pad the good file to one byte past the limit. They would also be refused as bytes
    // after the end, so the message is compared to show that the size was the reason.
    bytes.append(QByteArray(file::kMaxFileBytes + 1 - bytes.size(), '\0'));
    const std::optional<QString> refusal = Refusal(bytes);
    QVERIFY(refusal.has_value());
    QVERIFY2(refusal->contains(u"larger than 33554432 bytes"_s), qPrintable(*refusal));
}

void CharacterFileTest::keepsToTheWholeFilesBudget_data() {
    QTest::addColumn<int>("frames");
    QTest::addColumn<int>("side");
    QTest::addColumn<QString>("message"); // empty when accepted
    // Every field within its limit, each frame a checkerboard: without a
    // budget, 1.5 GiB and seconds to load.
    QTest::newRow("512 frames of 512 x 512")
        << 512 << 512 << u"512 frames of 512 x 512 are 134217728 pixels, more than the 16777216"_s;
    // 64 such frames are 64 x 262144 = 16777216 pixels, exactly the budget, and the 65th goes
    // beyond it.
    QTest::newRow("65 frames of 512 x 512") << 65 << 512 << u"more than the 16777216"_s;
    // 131072 runs a frame: two fill the budget, a third goes beyond it.
    QTest::newRow("3 checkerboards of 512 x 512")
        << 3 << 512 << u"covered areas of frames 0 to 2 are more than 262144 rectangles"_s;
    QTest::newRow("2 checkerboards of 512 x 512") << 2 << 512 << QString();
    // A frame has 128 rows of 64 runs, so 8192. 33 frames make 270336 and are too many, while the
    // 32 of the next row make exactly 262144 and still fit.
    QTest::newRow("33 checkerboards of 128 x 128")
        << 33 << 128 << u"covered areas of frames 0 to 32 are more than 262144"_s;
    QTest::newRow("32 checkerboards of 128 x 128") << 32 << 128 << QString();
}

void CharacterFileTest::keepsToTheWholeFilesBudget() {
    QFETCH(int, frames);
    QFETCH(int, side);
    QFETCH(QString, message);
    const QByteArray bytes = helptest::CheckerboardCharacter(frames, side).Bytes();
    // A file over the size limit would be refused for its size, and the budget under test would
    // not be the reason.
    QVERIFY(bytes.size() <= file::kMaxFileBytes);
    const std::optional<QString> refusal = Refusal(bytes);
    // An empty message marks a row that the reader has to accept. The return keeps such a row from
    // the checks below, which need a refusal to look at.
    if (message.isEmpty()) {
        QVERIFY2(!refusal.has_value(), qPrintable(refusal.value_or(QString())));
        return;
    }
    QVERIFY2(refusal.has_value(), "the reader accepted the file");
    QVERIFY2(refusal->startsWith(u"character file: "_s), qPrintable(*refusal));
    QVERIFY2(refusal->contains(message), qPrintable(*refusal));
}

void CharacterFileTest::writerRoundTripsAndRefusesWhatTheReaderWould() {
    // The original comes from bytes the writer had no part in, and both characters pass through
    // Parse, so a difference between them comes from Encode.
    const help::CharacterData original = file::Parse(FileLayout().Bytes());
    const help::CharacterData copy = file::Parse(file::Encode(original));
    QCOMPARE(copy.id, original.id);
    QCOMPARE(copy.frameSize, original.frameSize);
    QCOMPARE(copy.hotSpot, original.hotSpot);
    QCOMPARE(copy.frames.size(), original.frames.size());
    for (std::size_t i = 0; i < copy.frames.size(); ++i)
        QCOMPARE(copy.frames[i], original.frames[i]);
    QCOMPARE(copy.animations.size(), original.animations.size());
    for (std::size_t i = 0; i < copy.animations.size(); ++i) {
        QCOMPARE(copy.animations[i].name, original.animations[i].name);
        QCOMPARE(copy.animations[i].loops, original.animations[i].loops);
        QCOMPARE(copy.animations[i].TotalMs(), original.animations[i].TotalMs());
    }

    help::CharacterData broken = original;
    // The file has two frames, so index 7 points at none. Encode has to throw here instead of
    // writing a file that Parse would turn down.
    broken.animations[0].steps[0].frame = 7;
    QVERIFY_THROWS_EXCEPTION(help::CharacterFileError, file::Encode(broken));
}

void CharacterFileTest::readReportsThePathOfAMissingFileOrAFolder() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString missing = dir.filePath(u"merlin.acs"_s);
    // The second path exists but is a folder, so looking only for something at the path would not
    // be enough to refuse it.
    for (const QString& path : {missing, dir.path()}) {
        try {
            file::Read(path);
            // Reached only when Read returned. The failure is no CharacterFileError, so the
            // handler below cannot take it for a refusal.
            QFAIL("read a file that is not there");
        } catch (const help::CharacterFileError& error) {
            QVERIFY2(QString::fromUtf8(error.what()).contains(path), error.what());
        }
    }
}

void CharacterFileTest::committedCharacterHasEveryAnimationTheScriptPlays() {
    const help::CharacterData merlin =
        file::Read(QDir(QStringLiteral(CC_BUILD_DATA_DIR)).filePath(u"msagent/chars/merlin.acs"_s));
    QCOMPARE(merlin.id, u"Merlin"_s);
    // The loop at the end would pass without checking anything if there were no frames.
    QVERIFY(!merlin.frames.empty());
    for (const auto* name : {u"RestPose", u"Show", u"Hide", u"Speak", u"Move", u"GestureRight",
                             u"DoMagic1", u"Processing"}) {
        // These null checks also cover the lines below, which dereference Processing, GestureRight
        // and DoMagic1 without asking again.
        QVERIFY2(merlin.FindAnimation(QStringView(name)) != nullptr,
                 qPrintable(QString::fromUtf16(name)));
    }
    // Processing plays until the credits stop it; the others end by themselves.
    QVERIFY(merlin.FindAnimation(u"Processing")->loops);
    QVERIFY(!merlin.FindAnimation(u"GestureRight")->loops);
    // The magic ends before the script opens the board, 1.7 s after it starts.
    QVERIFY(merlin.FindAnimation(u"DoMagic1")->TotalMs() <= 1700);
    // Every frame shows something and leaves the corners clear.
    for (const QImage& frame : merlin.frames) {
        QCOMPARE(frame.pixelColor(0, 0).alpha(), 0);
        QCOMPARE(frame.pixelColor(frame.width() - 1, 0).alpha(), 0);
        // Looks at the middle column, three quarters of the way down: row 96 in a frame 128 high.
        QVERIFY(frame.pixelColor(frame.width() / 2, frame.height() * 3 / 4).alpha() > 0);
    }
}

// QImage works without a GUI application object, so this test needs no display.
QTEST_GUILESS_MAIN(CharacterFileTest)
#include "CharacterFileTest.moc"
