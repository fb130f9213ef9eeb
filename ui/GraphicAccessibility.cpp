#include "ui/GraphicAccessibility.h"

#include <algorithm>

#include <QAbstractItemView>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include "ui/GraphicControl.h"

namespace ui {

namespace GraphicAccessibility {

namespace {

// The controls of a host that assistive technology sees on their own, in
// stacking order: table cells are reached through their table.
QList<GraphicControl*> ExposedControls(const QWidget* host) {
    QList<GraphicControl*> exposed;
    for (GraphicControl* control :
         host->findChildren<GraphicControl*>(Qt::FindDirectChildrenOnly)) {
        // A control leaves the list by having no role, as the board's painted headers do, or by
        // belonging to a table, whose interface then reports it.
        if (control->accessibleRole() != QAccessible::NoRole && !control->accessibleTable())
            exposed << control;
    }
    return exposed;
}

// The geometry is relative to the surface, while accessibility rectangles are in screen
// coordinates. Only the corner needs mapping; the size carries over.
QRect GlobalRect(const GraphicControl* control) {
    const QRect local = control->geometry();
    return {control->surface()->mapToGlobal(local.topLeft()), local.size()};
}

// Serves both controls that stand alone and cells of a table. Which of the two it is depends on
// accessibleTable, and interface_cast offers only the abilities that the control has at that
// moment.
class ControlInterface : public QAccessibleInterface,
                         public QAccessibleActionInterface,
                         public QAccessibleTableCellInterface {
public:
    explicit ControlInterface(GraphicControl* control)
        : m_control(control) {}

    bool isValid() const override { return m_control; }
    QObject* object() const override { return m_control; }
    QWindow* window() const override {
        // Null as well while the top-level widget has no native window yet.
        return m_control ? m_control->surface()->window()->windowHandle() : nullptr;
    }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    // Must mirror the child lists: a cell is a child of its table and is left out of the host's
    // children, so naming the host as its parent would break the tree.
    QAccessibleInterface* parent() const override {
        if (!m_control)
            return nullptr;
        if (m_control->accessibleTable())
            return QAccessible::queryAccessibleInterface(m_control->accessibleTable());
        return QAccessible::queryAccessibleInterface(m_control->surface());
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
            return m_control->accessibleDescription();
        default:
            return {};
        }
    }
    void setText(QAccessible::Text, const QString&) override {}

    QRect rect() const override { return m_control ? GlobalRect(m_control) : QRect(); }
    QAccessible::Role role() const override {
        return m_control ? m_control->accessibleRole() : QAccessible::NoRole;
    }
    // A control that is gone or not shown on its surface is reported both invisible and offscreen.
    // Only texts and cells are marked read-only, so buttons are not.
    QAccessible::State state() const override {
        QAccessible::State state;
        if (!m_control || !m_control->isShownOnSurface()) {
            state.invisible = true;
            state.offscreen = true;
        }
        if (m_control && (m_control->accessibleRole() == QAccessible::StaticText ||
                          m_control->accessibleRole() == QAccessible::Cell))
            state.readOnly = true;
        return state;
    }

    // The caller casts the void pointer straight back to the requested interface type. With
    // several bases each has its own address inside the object, so the static_cast to the exact
    // base must come before the conversion to void.
    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::ActionInterface && m_control && m_control->pressAction())
            return static_cast<QAccessibleActionInterface*>(this);
        if (type == QAccessible::TableCellInterface && m_control && m_control->accessibleTable())
            return static_cast<QAccessibleTableCellInterface*>(this);
        return nullptr;
    }

    bool isSelected() const override { return false; }
    // No header cells are offered; the column names come from the table's columnDescription
    // instead.
    QList<QAccessibleInterface*> columnHeaderCells() const override { return {}; }
    QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
    int columnIndex() const override { return m_control ? m_control->accessibleColumn() : -1; }
    int rowIndex() const override { return m_control ? m_control->accessibleRow() : -1; }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface* table() const override { return parent(); }

    // Two different functions share a name here: m_control->pressAction() is the control's
    // callback, while the bare pressAction() is Qt's standard name for the press action.
    QStringList actionNames() const override {
        return m_control && m_control->pressAction() ? QStringList{pressAction()} : QStringList{};
    }
    // Unknown action names are ignored. The second pair of parentheses runs the callback that the
    // first call returns.
    void doAction(const QString& actionName) override {
        if (m_control && m_control->pressAction() && actionName == pressAction())
            m_control->pressAction()();
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    // Does not own the control. It turns null when the control is destroyed, which isValid and the
    // null checks above rely on.
    QPointer<GraphicControl> m_control;
};

// Presents an AccessibleTable as a grid whose children are its cells, numbered row by row. With 4
// columns, child 9 is row 9 / 4 = 2, column 9 % 4 = 1, and indexOfChild turns that back into 2 * 4
// + 1 = 9.
class TableInterface : public QAccessibleInterface, public QAccessibleTableInterface {
public:
    explicit TableInterface(AccessibleTable* table)
        : m_table(table) {}

    bool isValid() const override { return m_table; }
    QObject* object() const override { return m_table; }
    QAccessibleInterface* parent() const override {
        return m_table ? QAccessible::queryAccessibleInterface(m_table->parent()) : nullptr;
    }
    int childCount() const override { return rowCount() * columnCount(); }
    QAccessibleInterface* child(int index) const override {
        const int columns = columnCount();
        // The test for columns also prevents a division by zero once the table is gone. Too large
        // an index is caught by cellAt: with 28 rows of 4, index 112 gives row 28, which is out of
        // range.
        return columns > 0 && index >= 0 ? cellAt(index / columns, index % columns) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        const auto* control = child ? qobject_cast<GraphicControl*>(child->object()) : nullptr;
        // A control of another table, or of none, has no index here, even though it may carry a
        // row and column.
        if (!control || control->accessibleTable() != m_table)
            return -1;
        return control->accessibleRow() * columnCount() + control->accessibleColumn();
    }
    // Tries the cells in turn, so a point in the gaps between them finds nothing although it lies
    // within rect.
    QAccessibleInterface* childAt(int x, int y) const override {
        for (int i = 0; i < childCount(); ++i) {
            QAccessibleInterface* cell = child(i);
            if (cell && cell->rect().contains(x, y))
                return cell;
        }
        return nullptr;
    }
    QString text(QAccessible::Text t) const override {
        return t == QAccessible::Name && m_table ? m_table->name() : QString();
    }
    void setText(QAccessible::Text, const QString&) override {}
    // The union of the cells' rectangles, hidden cells included. It starts from a null rectangle,
    // which the union ignores.
    QRect rect() const override {
        QRect area;
        if (m_table) {
            for (const auto& row : m_table->rows())
                for (const GraphicControl* cell : row)
                    area |= GlobalRect(cell);
        }
        return area;
    }
    QAccessible::Role role() const override { return QAccessible::Table; }
    QAccessible::State state() const override {
        QAccessible::State state;
        state.readOnly = true;
        // Seen while any of its cells is: the shape of the host may cut
        // the whole table away.
        if (!m_table || std::ranges::none_of(m_table->rows(), [](const auto& row) {
                return std::ranges::any_of(row, &GraphicControl::isShownOnSurface);
            })) {
            state.invisible = true;
            state.offscreen = true;
        }
        return state;
    }
    void* interface_cast(QAccessible::InterfaceType type) override {
        return type == QAccessible::TableInterface ? static_cast<QAccessibleTableInterface*>(this)
                                                   : nullptr;
    }

    QAccessibleInterface* caption() const override { return nullptr; }
    QAccessibleInterface* summary() const override { return nullptr; }
    // The column is checked against the number of column names, not the length of the row, so each
    // row must hold one cell per column.
    QAccessibleInterface* cellAt(int row, int column) const override {
        if (!m_table || row < 0 || row >= rowCount() || column < 0 || column >= columnCount())
            return nullptr;
        return QAccessible::queryAccessibleInterface(m_table->rows()[row][column]);
    }
    // The table has no selection: the counts are zero, the lists empty, and the select calls
    // return false to say that nothing was done.
    int selectedCellCount() const override { return 0; }
    QList<QAccessibleInterface*> selectedCells() const override { return {}; }
    QString columnDescription(int column) const override {
        return m_table && column >= 0 && column < columnCount() ? m_table->columns()[column]
                                                                : QString();
    }
    QString rowDescription(int) const override { return {}; }
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override { return 0; }
    int columnCount() const override {
        return m_table ? static_cast<int>(m_table->columns().size()) : 0;
    }
    int rowCount() const override { return m_table ? static_cast<int>(m_table->rows().size()) : 0; }
    QList<int> selectedColumns() const override { return {}; }
    QList<int> selectedRows() const override { return {}; }
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int) const override { return false; }
    bool selectRow(int) override { return false; }
    bool selectColumn(int) override { return false; }
    bool unselectRow(int) override { return false; }
    bool unselectColumn(int) override { return false; }
    // Nothing to refresh, since rows and columns are read from the table at each call.
    void modelChange(QAccessibleTableModelChangeEvent*) override {}

private:
    QPointer<AccessibleTable> m_table;
};

// The host's children that assistive technology sees: its child widgets
// that are not hidden on purpose (push buttons kept only for their
// rectangle), then its exposed controls, each through its stand-in where it
// has one.
QObjectList AccessibleChildren(const QWidget* host) {
    const QList<GraphicControl*> exposed = ExposedControls(host);
    QSet<const QObject*> standIns;
    for (const GraphicControl* control : exposed) {
        if (control->accessibleStandIn())
            standIns.insert(control->accessibleStandIn());
    }
    QObjectList children;
    for (QWidget* child : host->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        // isHidden is true only for widgets hidden themselves, so the children are still listed
        // while the host is not visible. Child windows, such as dialogs, are not part of the
        // host's content.
        if (!child->isWindow() && !child->isHidden() && !standIns.contains(child))
            children << child;
    }
    for (GraphicControl* control : exposed) {
        if (QWidget* standIn = control->accessibleStandIn())
            children << standIn;
        else
            children << control;
    }
    for (AccessibleTable* table : host->findChildren<AccessibleTable*>(Qt::FindDirectChildrenOnly))
        children << table;
    return children;
}

// A pick-only list of a host, named as any widget is: by its accessible
// name or the label whose buddy it is. Qt names lists by their current item
// on Linux, which leaves them all but anonymous; the item is the value.
class ComboBoxInterface : public QAccessibleWidget {
public:
    explicit ComboBoxInterface(QComboBox* combo)
        : QAccessibleWidget(combo, QAccessible::ComboBox) {}

    // The value is empty while nothing is chosen, as after CreateComboBox, which sets the current
    // index to -1.
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value)
            return combo()->currentText();
        return QAccessibleWidget::text(t);
    }
    // Its one child is the list that opens.
    int childCount() const override { return 1; }
    QAccessibleInterface* child(int index) const override {
        return index == 0 ? QAccessible::queryAccessibleInterface(combo()->view()) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return child && child->object() == combo()->view() ? 0 : -1;
    }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }

    QStringList actionNames() const override { return {showMenuAction(), pressAction()}; }
    // Both action names toggle the list: it closes if open and opens otherwise.
    void doAction(const QString& actionName) override {
        if (actionName != showMenuAction() && actionName != pressAction())
            return;
        if (combo()->view()->isVisible())
            combo()->hidePopup();
        else
            combo()->showPopup();
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    // The cast holds because the constructor accepts nothing but a QComboBox.
    QComboBox* combo() const { return static_cast<QComboBox*>(widget()); }
};

// The window itself, whose children are those of AccessibleChildren. The list is built anew at
// each call, so an index holds only until a child is added, hidden or given another role.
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
        // Exposed controls come in stacking order, bottom first, so searching from the end finds
        // the topmost where several overlap.
        for (auto it = exposed.crbegin(); it != exposed.crend(); ++it) {
            if ((*it)->isVisible() && (*it)->geometry().contains(local)) {
                QObject* standIn = (*it)->accessibleStandIn();
                return QAccessible::queryAccessibleInterface(standIn ? standIn : *it);
            }
        }
        return nullptr;
    }
};

// Chooses by the object's type and ignores the class name. Null leaves the object to Qt's other
// factories and its defaults, so widgets outside a host keep their usual interfaces.
QAccessibleInterface* Factory(const QString&, QObject* object) {
    if (auto* control = qobject_cast<GraphicControl*>(object))
        return new ControlInterface(control);
    if (auto* table = qobject_cast<AccessibleTable*>(object))
        return new TableInterface(table);
    // Qt caches the interface it first obtains for an object, so the host property must be set
    // before anything asks for this one. FormAccessibility::Prepare does that.
    if (object && object->isWidgetType() && object->property(kHostProperty).toBool())
        return new HostInterface(static_cast<QWidget*>(object));
    if (auto* combo = qobject_cast<QComboBox*>(object)) {
        const QObject* host = combo->parent();
        if (host && host->property(kHostProperty).toBool())
            return new ComboBoxInterface(combo);
    }
    return nullptr;
}

} // namespace

// The host becomes the QObject parent and deletes the table with itself; the cells are only
// pointed to and must outlive their use here. Each row needs as many cells as there are columns.
AccessibleTable::AccessibleTable(QObject* host, const QString& name, const QStringList& columns,
                                 const QList<QList<GraphicControl*>>& rows)
    : QObject(host)
    , m_name(name)
    , m_columns(columns)
    , m_rows(rows) {
    for (qsizetype r = 0; r < m_rows.size(); ++r) {
        // Telling a cell its table and its place, both counted from 0, is what takes it out of
        // ExposedControls and makes its ControlInterface act as a table cell.
        for (qsizetype c = 0; c < m_rows[r].size(); ++c)
            m_rows[r][c]->setAccessibleCell(this, static_cast<int>(r), static_cast<int>(c));
    }
}

// Compares each control's place in the old and the new shape and announces only those that crossed
// the edge.
void AnnounceShapeChange(const QWidget& host, const QRegion& before, const QRegion& after) {
    // A window not yet shown has nothing to announce (the compact shape is
    // set before the first showing).
    if (!QAccessible::isActive() || !host.isVisible())
        return;
    // An empty region means that the window has no shape and shows everything. Otherwise a control
    // counts as inside as soon as any part of it is.
    const auto inside = [](const QRegion& shape, const GraphicControl* control) {
        return shape.isEmpty() || shape.intersects(control->geometry());
    };
    const auto announce = [](QObject* object, bool shown) {
        QAccessibleEvent event(object, shown ? QAccessible::ObjectShow : QAccessible::ObjectHide);
        QAccessible::updateAccessibility(&event);
    };
    // A control that is hidden anyway is skipped, since a new shape makes no difference to it.
    const auto changed = [&](const GraphicControl* control) {
        return control->isVisible() && inside(before, control) != inside(after, control);
    };
    for (GraphicControl* control : ExposedControls(&host)) {
        if (changed(control))
            announce(control, inside(after, control));
    }
    // ExposedControls leaves out table cells, so they are compared here, through their tables.
    for (AccessibleTable* table : host.findChildren<AccessibleTable*>(Qt::FindDirectChildrenOnly)) {
        bool any = false;
        for (const auto& row : table->rows()) {
            for (GraphicControl* cell : row) {
                if (changed(cell)) {
                    announce(cell, inside(after, cell));
                    any = true;
                }
            }
        }
        if (any) {
            const QAccessibleInterface* face = QAccessible::queryAccessibleInterface(table);
            // The table is judged by its present state, not by the region passed in, so the new
            // shape must already be in force. If some cells leave and others remain, the table is
            // announced as shown.
            announce(table, face && !face->state().invisible);
        }
    }
}

// Announces a change only when the control gains or loses a role altogether; going from one role
// to another, say Button to StaticText, sends nothing. The role is set before the event, so that a
// listener asking back at once finds the children already changed.
void SetExposed(GraphicControl& control, QAccessible::Role role) {
    const bool wasExposed = control.accessibleRole() != QAccessible::NoRole;
    const bool exposed = role != QAccessible::NoRole;
    control.setAccessibleRole(role);
    if (wasExposed == exposed || !QAccessible::isActive() || !control.surface()->isVisible())
        return;
    // Creation and destruction are what the bridges turn into the parent's
    // children-changed signals; the control itself lives on.
    QAccessibleEvent event(&control,
                           exposed ? QAccessible::ObjectCreated : QAccessible::ObjectDestroyed);
    QAccessible::updateAccessibility(&event);
}

void Install() {
    // The static's initialiser runs once, so repeated calls, as when Describe calls Prepare again,
    // do not register the factory twice.
    static const bool installed = [] {
        QAccessible::installFactory(Factory);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace GraphicAccessibility

} // namespace ui
