#pragma once

class QWidget;
namespace ui {

class GraphicControlHost;

// Builds the window's controls from the design table (FormDesign), each
// named as in the design so that the form finds it by name.
namespace FormWidgets {

// Creates every control of the design as a child of the form, in the
// table's order: pictures and labels join the graphics host in stacking
// order, the windowed controls follow in tab order. The embedded pictures
// must be registered first.
void Create(QWidget& form, GraphicControlHost& graphics);

} // namespace FormWidgets

} // namespace ui
