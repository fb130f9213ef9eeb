#pragma once

#include <functional>

#include <QList>
#include <QString>

class QWidget;
namespace ui {

class GraphicControl;
class GraphicControlHost;
class LabelControl;
class PictureControl;

// Painted controls are invisible to assistive technology unless described:
// the labels as static text, the rates board as one table, and the picture
// buttons and arrows as buttons with the action that a click on each does.
// The lists and boxes take the names of their labels, related both ways.
namespace FormAccessibility {

struct Button {
    PictureControl* picture = nullptr;
    QString name;
    // The keys that do the same as a press, for the description.
    QString keys;
    std::function<void()> press;
};

// A list or box named by the label beside it.
struct Labelled {
    LabelControl* label = nullptr;
    QWidget* widget = nullptr;
    // The keys that act on it, if any.
    QString keys;
};

// Marks the form as a host of described controls. Call before any of its
// widgets is created: an active bridge asks for their interfaces at once.
void Prepare(QWidget& form);

// Rows of the board: its pair, bid, ask and change cells.
void Describe(QWidget& form, const GraphicControlHost& graphics,
              const QList<QList<GraphicControl*>>& boardRows, const QList<Button>& buttons,
              const QList<Labelled>& labelled);

} // namespace FormAccessibility

} // namespace ui
