/*
 * Composes a picture of the window in two stages. First the background, button pictures, labels,
 * sample fields and sample rates are painted into a full rectangle. Then the pixels inside the
 * shape are copied, run by run, onto a plain desktop image. The expanded flag affects only the
 * arrow; the outline comes from the shape passed in.
 */
#include "tools/artwork/PreviewPainter.h"

#include <QPainter>
#include <QString>

#include "layout/BoardRows.h"
#include "tools/artwork/ArtworkGeometry.h"
#include "tools/artwork/ButtonPainter.h"
#include "tools/artwork/Fonts.h"
#include "tools/artwork/ShapeMask.h"

using namespace Qt::StringLiterals;

namespace artwork::PreviewPainter {

namespace {

const QColor kDesktop{0x6B, 0x77, 0x85};
const QColor kSilver{0xC0, 0xC0, 0xC0};

// Draws a transparent picture the way the window does: the pixels equal to
// its bottom-left pixel are left out.
void drawKeyed(QPainter& painter, QPoint at, const QImage& picture) {
    // A plain 32-bit format lets whole pixels be compared and overwritten in place.
    QImage keyed = picture.convertToFormat(QImage::Format_ARGB32);
    const QRgb key = keyed.pixel(0, keyed.height() - 1);
    for (int y = 0; y < keyed.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(keyed.scanLine(y));
        for (int x = 0; x < keyed.width(); ++x) {
            // Only an exact match is dropped, so a rim pixel that differs by one step in one
            // channel stays visible.
            if (line[x] == key) {
                line[x] = qRgba(0, 0, 0, 0);
            }
        }
    }
    painter.drawImage(at, keyed);
}

void drawField(QPainter& painter, const QRect& box, const QString& text) {
    painter.fillRect(box, Qt::white);
    painter.setPen(QColor(0x7A, 0x8A, 0x9C));
    // A one-pixel pen draws the right and bottom edges one pixel beyond the rectangle, so it is
    // shrunk to keep the frame inside the box: 80 wide at x 415 ends at 494.
    painter.drawRect(box.adjusted(0, 0, -1, -1));
    painter.setPen(Qt::black);
    painter.setFont(Fonts::sans(13));
    painter.drawText(box.adjusted(4, 0, -4, 0), Qt::AlignVCenter | Qt::AlignLeft, text);
}

void drawBoard(QPainter& painter) {
    painter.setPen(Qt::white);
    painter.setFont(Fonts::boardFace(9));
    const auto cell = [&painter](int left, int top, int width, const QString& text) {
        painter.drawText(QRect(left, top, width, 13), Qt::AlignLeft | Qt::AlignVCenter, text);
    };
    cell(284, 300, 33, u"BID"_s);
    cell(338, 300, 33, u"ASK"_s);
    cell(384, 300, 48, u"Change"_s);
    cell(540, 296, 33, u"BID"_s);
    cell(600, 296, 25, u"ASK"_s);
    cell(639, 296, 48, u"Change"_s);
    // Rows are numbered from 1 and run through the left block before the right one. Their tops
    // come from the same layout function as the stripes in SplashPainter, so text and bands line
    // up.
    for (int row = 1; row <= layout::kBoardRows; ++row) {
        const int top = layout::BoardRowTop(row);
        const bool left = row <= layout::kBoardRowsPerBlock;
        cell(left ? 216 : 475, top, 51, u"EURUSD"_s);
        cell(left ? 276 : 532, top, 46, u"1.23456"_s);
        cell(left ? 330 : 585, top, 46, u"1.23456"_s);
        cell(left ? 384 : 640, top, 46, u"1.23456"_s);
    }
}

} // namespace

QImage paint(const QImage& background, const ShapeMask& shape, bool expanded) {
    QImage window(background.size(), QImage::Format_ARGB32_Premultiplied);
    {
        // The painter's scope ends before the window's pixels are read back below.
        QPainter painter(&window);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.drawImage(0, 0, background);
        using ButtonPainter::State;
        drawKeyed(painter, {417, 184}, ButtonPainter::pill(u"Swap"_s, State::Idle));
        drawKeyed(painter, {417, 227}, ButtonPainter::pill(u"Convert"_s, State::Over));
        painter.drawImage(505, 19, ButtonPainter::closer(false));
        // The collapsed window shows the right-pointing arrow, the expanded one the left-pointing
        // arrow two pixels further left.
        painter.drawImage(expanded ? 485 : 487, 288, ButtonPainter::arrow(!expanded));

        painter.setPen(Qt::white);
        painter.setFont(Fonts::sans(16, QFont::Bold));
        // Drawing at a point places the baseline, not the top, so each label's top is written with
        // its ascent added.
        painter.drawText(QPoint(272, 80 + 15), u"To be converted :"_s);
        painter.drawText(QPoint(313, 120 + 15), u"Converted :"_s);
        painter.drawText(QPoint(125, 195 + 15), u"Result :"_s);
        painter.drawText(QPoint(114, 163 + 15), u"Amount :"_s);
        painter.setPen(kSilver);
        painter.setFont(Fonts::sans(15));
        painter.drawText(QPoint(191, 219 + 14), u"1 CHF = 0.604 EUR"_s);
        drawField(painter, QRect(415, 76, 80, 24), u"EUR"_s);
        drawField(painter, QRect(415, 117, 80, 24), u"USD"_s);
        drawField(painter, QRect(193, 158, 146, 24), u"0"_s);
        drawField(painter, QRect(193, 189, 147, 24), u"0"_s);
        drawBoard(painter);
    }

    QImage desktop(background.size(), QImage::Format_RGB32);
    desktop.fill(kDesktop);
    // The shape must not be larger than the background, since its coordinates index both images.
    for (int y = 0; y < shape.size().height(); ++y) {
        int x = 0;
        while (x < shape.size().width()) {
            if (!shape.isInside(x, y)) {
                ++x;
                continue;
            }
            const int start = x;
            while (x < shape.size().width() && shape.isInside(x, y)) {
                ++x;
            }
            // For inside pixels 10 to 19 the run ends with x at 20, so 10 to 18 are copied and 19
            // keeps the desktop colour. A run of one pixel shows nothing.
            for (int shown = start; shown < x - 1; ++shown) {
                desktop.setPixel(shown, y, window.pixel(shown, y));
            }
        }
    }
    return desktop;
}

} // namespace artwork::PreviewPainter
