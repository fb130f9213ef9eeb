#pragma once

#include <QCursor>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QString>

class QPainter;
class QWidget;

// A windowless control: it has no window of its own but a rectangle on the
// widget that hosts it (its surface). The host paints it and routes pointer
// events to it (GraphicControlHost), the way a form treats pictures and
// labels. The pointer signals carry positions relative to the control.
class GraphicControl : public QObject {
    Q_OBJECT

public:
    explicit GraphicControl(QWidget* surface);

    QWidget* surface() const { return m_surface; }

    QRect geometry() const { return m_geometry; }
    QPoint pos() const { return m_geometry.topLeft(); }
    QSize size() const { return m_geometry.size(); }
    void setGeometry(const QRect& geometry);
    void move(QPoint topLeft);
    void resize(QSize size);

    bool isVisible() const { return m_visible; }
    void setVisible(bool visible);
    void show() { setVisible(true); }
    void hide() { setVisible(false); }

    Qt::CursorShape cursor() const { return m_cursor; }
    void setCursor(Qt::CursorShape cursor);

    // The hint shown while the pointer rests on the control; empty for none.
    QString toolTip() const { return m_toolTip; }
    void setToolTip(const QString& toolTip);

    // Draws the control on its surface; the painter's origin is the surface's.
    virtual void paint(QPainter& painter) const = 0;

Q_SIGNALS:
    void mouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPoint pos);
    void mouseMove(Qt::KeyboardModifiers modifiers, QPoint pos);
    void mouseUp(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPoint pos);
    void clicked();

protected:
    // Asks the surface to repaint the control's current rectangle.
    void invalidate();

private:
    QWidget* m_surface;
    QRect m_geometry;
    bool m_visible = true;
    Qt::CursorShape m_cursor = Qt::ArrowCursor;
    QString m_toolTip;
};
