/*
 * Draws a text balloon in a window of its own and keeps it pointing at a character. SetText
 * measures the wrapped text and sizes the window; Follow uses that size to choose the side and the
 * position, so it has to be called again after a new text. Both leave their results in members
 * that paintEvent reads, with the text placed by TextRect.
 */
#include "help/SpeechBalloon.h"

#include <algorithm>

#include <QFontMetrics>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include "help/CharacterWindow.h"

using namespace Qt::StringLiterals;

namespace help {

namespace {

constexpr int kTextWidth = 220;
constexpr int kTextPixels = 15;
constexpr int kPaddingX = 14;
constexpr int kPaddingY = 10;
constexpr int kRadius = 12;
constexpr int kTailHeight = 16;
constexpr int kTailHalfWidth = 9;
// Room around the body for the soft shadow.
constexpr int kMargin = 8;
// The tail points this far inside the character's frame, at its head.
constexpr int kHeadInset = 6;

const QColor kNavy{0x00, 0x30, 0x60};
const QColor kPaper{0xFF, 0xFF, 0xFF};
const QColor kPaperShade{0xE4, 0xEA, 0xF1};
const QColor kInk{0x05, 0x14, 0x29};

QFont BalloonFont() {
    QFont font(u"Liberation Sans"_s);
    font.setPixelSize(kTextPixels);
    font.setBold(true);
    return font;
}

} // namespace

SpeechBalloon::SpeechBalloon() {
    MakeFloatingWindow(*this);
    // Clicks go through the balloon to whatever it covers.
    setWindowFlag(Qt::WindowTransparentForInput);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFont(BalloonFont());
}

void SpeechBalloon::SetText(const QString& text) {
    m_text = text;
    const QFontMetrics metrics(font());
    // Measured with the font and flags that paintEvent draws with; otherwise the lines could break
    // differently and leave the box.
    m_textSize =
        metrics
            .boundingRect(QRect(0, 0, kTextWidth, 10000), Qt::TextWordWrap | Qt::AlignCenter, text)
            .size();
    // Even an empty text keeps 18 pixels, which makes the window at least 62 wide. Follow's range
    // for the tail is then 29 to 33; without the minimum its lower bound could exceed the upper
    // one, which std::clamp does not allow.
    m_textSize.rwidth() = std::max(m_textSize.width(), 2 * kTailHalfWidth);
    resize(m_textSize.width() + 2 * (kPaddingX + kMargin),
           m_textSize.height() + 2 * (kPaddingY + kMargin) + kTailHeight);
    update();
}

void SpeechBalloon::Follow(const QRect& character, const QRect& screen) {
    const int anchorX = character.center().x();
    const int tipAbove = character.top() + kHeadInset;
    // The tip is drawn about kMargin above the window's lower edge, so adding kMargin puts it at
    // tipAbove. With a character top of 300 and a height of 80 the tip lands at 306 and the window
    // starts at 234, which must not be above the screen.
    m_tailDown = tipAbove - height() + kMargin >= screen.top();
    const int top =
        m_tailDown ? tipAbove - height() + kMargin : character.bottom() - kHeadInset - kMargin;
    // The window may pass the screen's sides by kMargin, since that strip holds just the shadow.
    // The inner max keeps the bounds in order when the balloon is wider than the screen.
    const int left = std::clamp(anchorX - width() / 2, screen.left() - kMargin,
                                std::max(screen.left(), screen.right() + 1 - width() + kMargin));
    // Near a screen edge the tail leaves the middle to stay at the character, but stops short of
    // the rounded corners.
    m_tailX = std::clamp(anchorX - left, kMargin + kRadius + kTailHalfWidth,
                         width() - kMargin - kRadius - kTailHalfWidth);
    move(left, top);
    update();
}

QString SpeechBalloon::Text() const {
    return m_text;
}

bool SpeechBalloon::TailPointsDown() const {
    return m_tailDown;
}

QRect SpeechBalloon::TextRect() const {
    const int top = kMargin + kPaddingY + (m_tailDown ? 0 : kTailHeight);
    return QRect(QPoint(kMargin + kPaddingX, top), m_textSize);
}

void SpeechBalloon::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(rect(), Qt::transparent);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);

    const QRectF body(kMargin + 0.5, kMargin + 0.5 + (m_tailDown ? 0 : kTailHeight),
                      width() - 2 * kMargin - 1, height() - 2 * kMargin - kTailHeight - 1);
    QPainterPath shape;
    shape.addRoundedRect(body, kRadius, kRadius);
    QPainterPath tail;
    // One pixel inside the body, so that the two shapes overlap and united gives a single outline.
    const qreal baseY = m_tailDown ? body.bottom() - 1 : body.top() + 1;
    const qreal tipY = m_tailDown ? body.bottom() + kTailHeight : body.top() - kTailHeight;
    // The tail leans a little towards the character, like a comic balloon.
    tail.moveTo(m_tailX - kTailHalfWidth, baseY);
    tail.quadTo(m_tailX - 2, (baseY + tipY) / 2, m_tailX + 3, tipY);
    tail.quadTo(m_tailX + 3, (baseY + tipY) / 2, m_tailX + kTailHalfWidth, baseY);
    tail.closeSubpath();
    shape = shape.united(tail).simplified();

    // A soft shadow: the outline grown in faint steps, a little lower.
    painter.save();
    painter.translate(0, 2);
    painter.setBrush(Qt::NoBrush);
    for (int width = 9; width >= 3; width -= 2) {
        painter.setPen(
            QPen(QColor(0, 0x10, 0x30, 14), width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPath(shape);
    }
    painter.restore();

    QLinearGradient paper(0, body.top(), 0, body.bottom());
    paper.setColorAt(0, kPaper);
    paper.setColorAt(1, kPaperShade);
    painter.setBrush(paper);
    painter.setPen(QPen(kNavy, 1.5));
    painter.drawPath(shape);

    painter.setPen(kInk);
    painter.drawText(TextRect(), Qt::TextWordWrap | Qt::AlignCenter, m_text);
}

} // namespace help
