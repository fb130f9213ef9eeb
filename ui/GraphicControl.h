#pragma once

#include <functional>

#include <QAccessible>
#include <QCursor>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QString>

class QPainter;
class QWidget;

namespace ui {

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

    // What assistive technology is told of the control. A control without a
    // role is left out of the accessible tree (backgrounds, masks, the over
    // and pressed pictures of a button, which stand for the same button).
    QAccessible::Role accessibleRole() const { return m_accessibleRole; }
    void setAccessibleRole(QAccessible::Role role) { m_accessibleRole = role; }
    // The given name, or else what the control shows.
    virtual QString accessibleName() const { return m_accessibleName; }
    void setAccessibleName(const QString& name) { m_accessibleName = name; }
    // What a screen reader says after the name: the key that does the same.
    QString accessibleDescription() const { return m_accessibleDescription; }
    void setAccessibleDescription(const QString& description) {
        m_accessibleDescription = description;
    }
    // A control may be a cell of an accessible table (an AccessibleTable of
    // the same surface); it then takes the table's place in the tree.
    QObject* accessibleTable() const { return m_accessibleTable; }
    int accessibleRow() const { return m_accessibleRow; }
    int accessibleColumn() const { return m_accessibleColumn; }
    void setAccessibleCell(QObject* table, int row, int column);
    // A widget that assistive technology sees in the control's place (a
    // label that names its buddy must be a QLabel for Qt to relate them).
    QWidget* accessibleStandIn() const;
    void setAccessibleStandIn(QWidget* widget);
    // Whether the control can be seen: shown, on a shown surface, and inside
    // the surface's shape where it has one.
    bool isShownOnSurface() const;
    // What pressing the control does for a keyboard or a screen reader; none
    // for controls that cannot be pressed.
    const std::function<void()>& pressAction() const { return m_pressAction; }
    void setPressAction(std::function<void()> action) { m_pressAction = std::move(action); }

    // Draws the control on its surface; the painter's origin is the surface's.
    virtual void paint(QPainter& painter) const = 0;

Q_SIGNALS:
    void mouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPoint pos);
    void mouseMove(Qt::KeyboardModifiers modifiers, QPoint pos);
    void mouseUp(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPoint pos);
    void clicked();
    // The pointer shape changed; the host shows it at once where the
    // pointer rests on the control, without waiting for the next move.
    void cursorChanged();

protected:
    // Asks the surface to repaint the control's current rectangle.
    void invalidate();

private:
    QWidget* m_surface;
    QRect m_geometry;
    bool m_visible = true;
    Qt::CursorShape m_cursor = Qt::ArrowCursor;
    QString m_toolTip;
    QAccessible::Role m_accessibleRole = QAccessible::NoRole;
    QString m_accessibleName;
    QString m_accessibleDescription;
    QPointer<QWidget> m_accessibleStandIn;
    std::function<void()> m_pressAction;
    QObject* m_accessibleTable = nullptr;
    int m_accessibleRow = -1;
    int m_accessibleColumn = -1;
};

} // namespace ui
