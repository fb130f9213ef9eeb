#include "ui/GraphicControl.h"

#include <QRegion>
#include <QWidget>

namespace ui {

GraphicControl::GraphicControl(QWidget* surface)
    : QObject(surface)
    , m_surface(surface) {}

void GraphicControl::setGeometry(const QRect& geometry) {
    if (geometry == m_geometry)
        return;
    invalidate();
    m_geometry = geometry;
    invalidate();
}

void GraphicControl::move(QPoint topLeft) {
    setGeometry(QRect(topLeft, m_geometry.size()));
}

void GraphicControl::resize(QSize size) {
    setGeometry(QRect(m_geometry.topLeft(), size));
}

void GraphicControl::setVisible(bool visible) {
    if (visible == m_visible)
        return;
    m_visible = visible;
    invalidate();
    if (QAccessible::isActive() && m_accessibleRole != QAccessible::NoRole) {
        QAccessibleEvent event(this, visible ? QAccessible::ObjectShow : QAccessible::ObjectHide);
        QAccessible::updateAccessibility(&event);
    }
}

QWidget* GraphicControl::accessibleStandIn() const {
    return m_accessibleStandIn;
}

void GraphicControl::setAccessibleStandIn(QWidget* widget) {
    m_accessibleStandIn = widget;
}

bool GraphicControl::isShownOnSurface() const {
    if (!m_visible || !m_surface->isVisible())
        return false;
    const QRegion shape = m_surface->mask();
    return shape.isEmpty() || shape.intersects(m_geometry);
}

void GraphicControl::setAccessibleCell(QObject* table, int row, int column) {
    m_accessibleTable = table;
    m_accessibleRow = row;
    m_accessibleColumn = column;
    m_accessibleRole = QAccessible::Cell;
}

void GraphicControl::setCursor(Qt::CursorShape cursor) {
    if (cursor == m_cursor)
        return;
    m_cursor = cursor;
    Q_EMIT cursorChanged();
}

void GraphicControl::setToolTip(const QString& toolTip) {
    m_toolTip = toolTip;
}

void GraphicControl::invalidate() {
    if (m_geometry.isEmpty())
        return;
    // A rectangle outside the surface's shape is never shown: asking for its
    // repaint would only grow the dirty region (most of a refresh's texts
    // are on the board, which the compact shape hides). Whoever widens the
    // shape repaints what it uncovers.
    const QRegion shape = m_surface->mask();
    if (!shape.isEmpty() && !shape.intersects(m_geometry))
        return;
    m_surface->update(m_geometry);
}

} // namespace ui
