/*
 * Turns a FileLayout into the bytes of a character file and draws the PNG pictures that go into
 * it. Bytes() writes the fields in file order through Put and takes each count or length from the
 * data unless the layout overrides it, so one field can disagree with the rest while the others
 * stay right.
 */
#include "tests/help/CharacterFileLayout.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>

namespace helptest {

namespace {

// Writes the low bytes of value, lowest first: 513 in two bytes becomes 01 02. Higher bits are
// dropped, so 65536 in two bytes is written as 0.
void Put(QByteArray& out, quint32 value, int width) {
    for (int i = 0; i < width; ++i)
        out.append(static_cast<char>((value >> (8 * i)) & 0xFF));
}

QByteArray Encoded(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, "png").write(image);
    return bytes;
}

} // namespace

QByteArray Png(QSize size, QColor colour) {
    QImage image(size, QImage::Format_ARGB32);
    image.fill(colour);
    return Encoded(image);
}

QByteArray CheckerboardPng(int side) {
    QImage image(side, side, QImage::Format_ARGB32);
    for (int y = 0; y < side; ++y) {
        // The sum x + y changes parity with each step along a row or a column, so a row of 512
        // holds 256 opaque pixels and none touches another sideways.
        for (int x = 0; x < side; ++x)
            image.setPixel(x, y, (x + y) % 2 == 0 ? qRgba(90, 60, 160, 255) : qRgba(0, 0, 0, 0));
    }
    return Encoded(image);
}

QByteArray FileLayout::Bytes() const {
    if (empty)
        return {};
    QByteArray out = magic;
    Put(out, static_cast<quint32>(version), 2);
    Put(out, static_cast<quint32>(reserved), 2);
    Put(out, static_cast<quint32>(id.size()), 2);
    out.append(id);
    for (const int field : {width, height, hotX, hotY})
        Put(out, static_cast<quint32>(field), 2);
    // An override changes only the written number; the loop below still writes the frames that are
    // stored.
    Put(out, static_cast<quint32>(frameCount.value_or(static_cast<int>(frames.size()))), 2);
    for (const Frame& frame : frames) {
        Put(out, frame.length.value_or(static_cast<quint32>(frame.png.size())), 4);
        out.append(frame.png);
    }
    Put(out, static_cast<quint32>(animationCount.value_or(static_cast<int>(animations.size()))), 2);
    for (const Anim& anim : animations) {
        Put(out, static_cast<quint32>(anim.name.size()), 1);
        out.append(anim.name);
        Put(out, static_cast<quint32>(anim.flags), 1);
        Put(out, static_cast<quint32>(anim.steps.size()), 2);
        for (const auto& [frame, ms] : anim.steps) {
            Put(out, static_cast<quint32>(frame), 2);
            Put(out, static_cast<quint32>(ms), 2);
        }
    }
    return out + trailing;
}

FileLayout CheckerboardCharacter(int frameCount, int side) {
    FileLayout layout;
    layout.width = side;
    layout.height = side;
    const QByteArray png = CheckerboardPng(side);
    // Copies of a QByteArray share their data, so even 512 frames cost one encoding.
    layout.frames.assign(static_cast<std::size_t>(frameCount), FileLayout::Frame{png, {}});
    return layout;
}

} // namespace helptest
