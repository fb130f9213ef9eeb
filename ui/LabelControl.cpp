/*
 * Keeps a single line of text, measures it and draws it on the surface. Changes to text, font or
 * width limit store the value, let adjustSize refit the rectangle, then request a repaint.
 * Painting later reads the same fields, so measuring and drawing must use the same font.
 */
#include "ui/LabelControl.h"

#include <algorithm>

#include <QFontMetrics>
#include <QPainter>
#include <QWidget>

namespace ui {

LabelControl::LabelControl(QWidget* surface)
    : GraphicControl(surface) {}

void LabelControl::setText(const QString& text) {
    // The window rewrites its labels on every refresh; an equal text must cause neither a repaint
    // nor an announcement.
    if (text == m_text)
        return;
    m_text = text;
    adjustSize();
    invalidate();
    if (QAccessible::isActive() && accessibleRole() != QAccessible::NoRole) {
        QAccessibleEvent event(this, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&event);
    }
}

QString LabelControl::accessibleName() const {
    const QString given = GraphicControl::accessibleName();
    return given.isEmpty() ? m_text : given;
}

void LabelControl::setFont(const QFont& font) {
    m_font = font;
    adjustSize();
    invalidate();
}

void LabelControl::setColor(const QColor& color) {
    m_color = color;
    invalidate();
}

void LabelControl::setTransparent(bool transparent) {
    m_transparent = transparent;
    invalidate();
}

void LabelControl::setAutoSize(bool autoSize) {
    m_autoSize = autoSize;
    adjustSize();
}

void LabelControl::setMaximumWidth(int width) {
    m_maximumWidth = width;
    adjustSize();
    invalidate();
}

bool LabelControl::isElided() const {
    // A limit of 0 or less never elides; a text exactly as wide as the limit still fits.
    return m_maximumWidth > 0 && QFontMetrics(m_font).horizontalAdvance(m_text) > m_maximumWidth;
}

void LabelControl::paint(QPainter& painter) const {
    const QRect area = geometry();
    // Keeps this label's clip, font and pen from reaching whatever the shared painter draws next.
    painter.save();
    // Within the surface's clip: a label across the window's outline must
    // not draw outside it.
    painter.setClipRect(area, Qt::IntersectClip);
    if (!m_transparent)
        painter.fillRect(area, surface()->palette().color(surface()->backgroundRole()));
    painter.setFont(m_font);
    painter.setPen(m_color);
    const QString shown =
        isElided() ? QFontMetrics(m_font).elidedText(m_text, Qt::ElideRight, area.width()) : m_text;
    painter.drawText(area, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, shown);
    painter.restore();
}

void LabelControl::adjustSize() {
    if (!m_autoSize)
        return;
    const QFontMetrics metrics(m_font);
    const int width = metrics.horizontalAdvance(m_text);
    // With a limit of 80, a 120-pixel text gets width 80 and a 50-pixel one keeps 50. Empty text
    // gives width 0 but still one line's height.
    resize(QSize(m_maximumWidth > 0 ? std::min(width, m_maximumWidth) : width, metrics.height()));
}

} // namespace ui
