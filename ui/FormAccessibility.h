#pragma once

#include <functional>

#include <QList>
#include <QString>

class QWidget;
namespace ui {

class GraphicControl;
class GraphicControlHost;
class PictureControl;

// Painted controls are invisible to assistive technology unless described:
// the labels as static text, the rates board as one table, and the picture
// buttons and arrows as buttons with the action that a click on each does.
namespace FormAccessibility {

struct Button {
    PictureControl* picture = nullptr;
    QString name;
    // The keys that do the same as a press, for the description.
    QString keys;
    std::function<void()> press;
};

// Rows of the board: its pair, bid, ask and change cells.
void Describe(QWidget& form, const GraphicControlHost& graphics,
              const QList<QList<GraphicControl*>>& boardRows, const QList<Button>& buttons);

} // namespace FormAccessibility

} // namespace ui
