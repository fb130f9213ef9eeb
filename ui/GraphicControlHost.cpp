#include "ui/GraphicControlHost.h"

#include <algorithm>

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <QWidget>

namespace ui {

GraphicControlHost::GraphicControlHost(QWidget* surface)
    : m_surface(surface) {}

void GraphicControlHost::add(GraphicControl* control) {
    m_controls.push_back(control);
    // A control may be deleted by its own handler: nothing of it may stay
    // behind for the next event or paint.
    QObject::connect(control, &QObject::destroyed, &m_connections, [this, control] {
        std::erase(m_controls, control);
        m_surface->update(); // its area shows what lies below it now
    });
    QObject::connect(control, &GraphicControl::cursorChanged, &m_connections, [this] {
        if (m_pointer)
            updateCursor(*m_pointer);
    });
}

GraphicControl* GraphicControlHost::controlAt(QPoint pos) const {
    // The topmost first: the last one added.
    const auto found =
        std::find_if(m_controls.rbegin(), m_controls.rend(), [pos](GraphicControl* control) {
            return control->isVisible() && control->geometry().contains(pos);
        });
    return found == m_controls.rend() ? nullptr : *found;
}

void GraphicControlHost::paint(QPainter& painter, const QRegion& dirty) const {
    // The region, not its bounding box: a refresh dirties scattered labels.
    for (const GraphicControl* control : m_controls) {
        if (control->isVisible() && dirty.intersects(control->geometry()))
            control->paint(painter);
    }
}

void GraphicControlHost::mousePress(const QMouseEvent& event) {
    const QPoint pos = event.position().toPoint();
    m_pointer = pos;
    GraphicControl* control = target(pos);
    if (!control)
        return;
    if (event.button() == Qt::LeftButton) {
        m_capture = control;
        m_clickPending = true;
    }
    Q_EMIT control->mouseDown(event.button(), event.modifiers(), pos - control->pos());
}

void GraphicControlHost::mouseDoubleClick(const QMouseEvent& event) {
    // Widgets get the second press of a double click as this event instead of
    // a press: it is a press that brings no click on its release.
    mousePress(event);
    m_clickPending = false;
}

void GraphicControlHost::mouseMove(const QMouseEvent& event) {
    const QPoint pos = event.position().toPoint();
    m_pointer = pos;
    // A release that never reached us (a system move, a lost grab) must not
    // leave every later move with the control pressed long ago.
    if (m_capture && !(event.buttons() & Qt::LeftButton))
        releaseCapture();
    if (GraphicControl* control = target(pos))
        Q_EMIT control->mouseMove(event.modifiers(), pos - control->pos());
    updateCursor(pos);
}

void GraphicControlHost::mouseRelease(const QMouseEvent& event) {
    const QPoint pos = event.position().toPoint();
    m_pointer = pos;
    const QPointer<GraphicControl> control = target(pos);
    if (!control)
        return;
    if (event.button() == Qt::LeftButton && control == m_capture) {
        // The capture ends before the handlers run: they may open modal loops.
        m_capture = nullptr;
        const bool click = m_clickPending && control->geometry().contains(pos);
        m_clickPending = false;
        if (click)
            Q_EMIT control->clicked();
        if (!control) // the click handler may have deleted it
            return;
    }
    Q_EMIT control->mouseUp(event.button(), event.modifiers(), pos - control->pos());
}

void GraphicControlHost::releaseCapture() {
    m_capture = nullptr;
    m_clickPending = false;
}

bool GraphicControlHost::toolTip(const QHelpEvent& event) {
    GraphicControl* control = controlAt(event.pos());
    if (!control || control->toolTip().isEmpty()) {
        QToolTip::hideText();
        return false;
    }
    QToolTip::showText(event.globalPos(), control->toolTip(), m_surface, control->geometry());
    return true;
}

GraphicControl* GraphicControlHost::target(QPoint pos) const {
    if (m_capture)
        return m_capture;
    return controlAt(pos);
}

void GraphicControlHost::updateCursor(QPoint pos) {
    if (m_capture)
        return;
    const GraphicControl* control = controlAt(pos);
    const Qt::CursorShape shape = control ? control->cursor() : Qt::ArrowCursor;
    if (m_surface->cursor().shape() != shape)
        m_surface->setCursor(shape);
}

} // namespace ui
