#include "ui/GraphicAccessibility.h"

#include <QAccessibleWidget>
#include <QPointer>
#include <QWidget>

#include "ui/GraphicControl.h"

namespace GraphicAccessibility {

namespace {

// The controls of a host that assistive technology sees, in stacking order.
QList<GraphicControl*> ExposedControls(const QWidget* host) {
    QList<GraphicControl*> exposed;
    for (GraphicControl* control :
         host->findChildren<GraphicControl*>(Qt::FindDirectChildrenOnly)) {
        if (control->accessibleRole() != QAccessible::NoRole)
            exposed << control;
    }
    return exposed;
}

class ControlInterface : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    explicit ControlInterface(GraphicControl* control)
        : m_control(control) {}

    bool isValid() const override { return m_control; }
    QObject* object() const override { return m_control; }
    QWindow* window() const override {
        return m_control ? m_control->surface()->window()->windowHandle() : nullptr;
    }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override {
        return m_control ? QAccessible::queryAccessibleInterface(m_control->surface()) : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }

    QString text(QAccessible::Text t) const override {
        if (!m_control)
            return {};
        switch (t) {
        case QAccessible::Name:
            return m_control->accessibleName();
        case QAccessible::Description:
            return m_control->toolTip();
        default:
            return {};
        }
    }
    void setText(QAccessible::Text, const QString&) override {}

    QRect rect() const override {
        if (!m_control)
            return {};
        const QRect local = m_control->geometry();
        return {m_control->surface()->mapToGlobal(local.topLeft()), local.size()};
    }
    QAccessible::Role role() const override {
        return m_control ? m_control->accessibleRole() : QAccessible::NoRole;
    }
    QAccessible::State state() const override {
        QAccessible::State state;
        if (!m_control || !m_control->isVisible() || !m_control->surface()->isVisible()) {
            state.invisible = true;
            state.offscreen = true;
        }
        if (m_control && m_control->accessibleRole() == QAccessible::StaticText)
            state.readOnly = true;
        return state;
    }

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::ActionInterface && m_control && m_control->pressAction())
            return static_cast<QAccessibleActionInterface*>(this);
        return nullptr;
    }

    QStringList actionNames() const override {
        return m_control && m_control->pressAction() ? QStringList{pressAction()} : QStringList{};
    }
    void doAction(const QString& actionName) override {
        if (m_control && m_control->pressAction() && actionName == pressAction())
            m_control->pressAction()();
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    QPointer<GraphicControl> m_control;
};

// The host's children that assistive technology sees: its child widgets
// that are not hidden on purpose (push buttons kept only for their
// rectangle), then its exposed controls.
QObjectList AccessibleChildren(const QWidget* host) {
    QObjectList children;
    for (QWidget* child : host->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (!child->isWindow() && !child->isHidden())
            children << child;
    }
    for (GraphicControl* control : ExposedControls(host))
        children << control;
    return children;
}

class HostInterface : public QAccessibleWidget {
public:
    explicit HostInterface(QWidget* host)
        : QAccessibleWidget(host, QAccessible::Window) {}

    int childCount() const override {
        return static_cast<int>(AccessibleChildren(widget()).size());
    }
    QAccessibleInterface* child(int index) const override {
        const QObjectList children = AccessibleChildren(widget());
        return index >= 0 && index < children.size()
                   ? QAccessible::queryAccessibleInterface(children[index])
                   : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return child ? static_cast<int>(AccessibleChildren(widget()).indexOf(child->object())) : -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        if (QAccessibleInterface* found = QAccessibleWidget::childAt(x, y))
            return found;
        const QPoint local = widget()->mapFromGlobal(QPoint(x, y));
        const QList<GraphicControl*> exposed = ExposedControls(widget());
        for (auto it = exposed.crbegin(); it != exposed.crend(); ++it) {
            if ((*it)->isVisible() && (*it)->geometry().contains(local))
                return QAccessible::queryAccessibleInterface(*it);
        }
        return nullptr;
    }
};

QAccessibleInterface* Factory(const QString&, QObject* object) {
    if (auto* control = qobject_cast<GraphicControl*>(object))
        return new ControlInterface(control);
    if (object && object->isWidgetType() && object->property(kHostProperty).toBool())
        return new HostInterface(static_cast<QWidget*>(object));
    return nullptr;
}

} // namespace

void Install() {
    static const bool installed = [] {
        QAccessible::installFactory(Factory);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace GraphicAccessibility
