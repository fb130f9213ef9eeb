#pragma once

#include <optional>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QRegion>

#include "ui/GraphicControl.h"

class QHelpEvent;
class QMouseEvent;
class QPainter;
class QWidget;

namespace ui {

// Paints a widget's windowless controls in stacking order and routes the
// widget's pointer events to them:
// - an event goes to the topmost shown control whose rectangle holds the
//   pointer, transparent pixels included;
// - a left press makes that control hold the pointer until the left button
//   is released: moves and the release go to it wherever the pointer is,
//   even after it has been hidden; other buttons hold nothing;
// - a left press followed by a release inside the control's rectangle
//   reports a click, before the release; the second press of a double click
//   brings no click.
// The widget forwards its paint, mouse and tool-tip events here.
class GraphicControlHost {
public:
    explicit GraphicControlHost(QWidget* surface);

    // Puts the control on top of those added before.
    void add(GraphicControl* control);
    const std::vector<GraphicControl*>& controls() const { return m_controls; }

    GraphicControl* controlAt(QPoint pos) const;
    GraphicControl* capture() const { return m_capture; }

    void paint(QPainter& painter, const QRegion& dirty) const;

    void mousePress(const QMouseEvent& event);
    void mouseDoubleClick(const QMouseEvent& event);
    void mouseMove(const QMouseEvent& event);
    // Ends a capture whose release will not come (before a system move).
    void releaseCapture();
    void mouseRelease(const QMouseEvent& event);
    // Shows the hint of the control under the pointer; false when it has none.
    bool toolTip(const QHelpEvent& event);

private:
    GraphicControl* target(QPoint pos) const;
    void updateCursor(QPoint pos);

    QWidget* m_surface;
    // The context of the controls' connections: they end with the host, which
    // goes before the surface deletes its controls.
    QObject m_connections;
    std::vector<GraphicControl*> m_controls;
    QPointer<GraphicControl> m_capture;
    // Where the last pointer event put the pointer: a control's new shape is
    // shown there at once, even while moves are held (a modal pause).
    std::optional<QPoint> m_pointer;
    bool m_clickPending = false;
};

} // namespace ui
