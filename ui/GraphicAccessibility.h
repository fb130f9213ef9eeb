#pragma once

#include <QAccessible>
#include <QList>
#include <QObject>
#include <QRegion>
#include <QStringList>

class QWidget;

namespace ui {

class GraphicControl;

// Accessibility for windowless controls. Pictures and labels are painted by
// their host widget, so screen readers, which reach the window through
// AT-SPI, cannot see them: each GraphicControl with a role gets its own
// accessible interface, and a host widget marked with HostProperty lists
// them after its child widgets. Buttons offer the press action. Controls
// laid out as a grid can be grouped into an AccessibleTable, a child of the
// host, which stands in the tree for all of its cells. A control may have a
// widget that stands in for it (a QLabel, to be related to its buddy). The
// host's pick-only lists are named as its other widgets are.
namespace GraphicAccessibility {

class AccessibleTable : public QObject {
    Q_OBJECT

public:
    // Rows of cells, each row as long as the column names.
    AccessibleTable(QObject* host, const QString& name, const QStringList& columns,
                    const QList<QList<GraphicControl*>>& rows);

    QString name() const { return m_name; }
    const QStringList& columns() const { return m_columns; }
    const QList<QList<GraphicControl*>>& rows() const { return m_rows; }

private:
    QString m_name;
    QStringList m_columns;
    QList<QList<GraphicControl*>> m_rows;
};

// The dynamic property (true) that marks a widget hosting GraphicControls.
inline constexpr char kHostProperty[] = "hostsGraphicControls";

// Tells assistive technology which controls of the host, table cells among
// them, a change of its shape from before to after uncovers or cuts away.
// Call once the new shape is set.
void AnnounceShapeChange(const QWidget& host, const QRegion& before, const QRegion& after);

// Gives the control the role (NoRole takes it out of the tree) and, when
// that makes it join or leave the tree of a shown host, tells assistive
// technology: a label with nothing to say is left out rather than read as
// an empty text.
void SetExposed(GraphicControl& control, QAccessible::Role role);

// Installs the interface factory; call once, before the first window shows.
void Install();

} // namespace GraphicAccessibility

} // namespace ui
