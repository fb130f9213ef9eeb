#pragma once

#include <vector>

#include <QRect>
#include <QRgb>
#include <QString>

namespace ui {

// The stored design of the converter's window: one row per control, from
// which the form builds itself. Rows come in stacking order, bottom first;
// the windowed controls (edit boxes, drop-down lists, push buttons) lie above
// every picture and label and come last, in tab order, so that creating them
// in this order also gives the first focus to the first of them.
namespace FormDesign {

enum class Kind { Picture, Label, Edit, ComboBox, PushButton };
enum class Typeface { None, Arial, Verdana, MsSansSerif };

struct Control {
    QString name;
    Kind kind = Kind::Label;
    // Pictures whose size follows their picture take only the top-left.
    QRect rect;
    Typeface typeface = Typeface::None;
    int pixelSize = 0;
    bool bold = false;
    QRgb color = 0;
    // Label text, edit text or button caption.
    QString text;
    // File under :/pictures/ for pictures with a stored picture.
    QString picture;
    QString hint;
    Qt::CursorShape cursor = Qt::ArrowCursor;
    bool shown = true;
    bool transparent = false;
    // Pictures follow their picture's size, labels their text's.
    bool autoSize = false;
    // An auto-sized label grows no wider (LabelControl::setMaximumWidth).
    int maximumWidth = 0;
    bool readOnly = false;
    // Place in the tab order; -1 for none (the hidden buttons are never reached).
    int tabPosition = -1;
};

// The window's own properties.
inline constexpr QSize kClientSize(1226, 969);
inline constexpr QPoint kPosition(62, 33);
inline constexpr int kWindowFontPixels = 11;
inline constexpr int kComboItemHeight = 16;
inline constexpr int kComboVisibleItems = 8;
inline constexpr QSize kBackgroundDesignSize(800, 600);

// The colour of the line under the rate sentence for prices that are out of
// date or simulated: amber, which reads on the navy card as well as the
// silver of its other texts does.
inline constexpr QRgb kRateSourceWarningColor = 0xFFB74D;

// Every control of the window, the 118 board labels included.
const std::vector<Control>& Controls();

// Names of the board cells of a row (1 to 28). Row 3's pair cell is spelt
// "labpair3" in the design.
QString PairCellName(int row);
QString BidCellName(int row);
QString AskCellName(int row);
QString ChangeCellName(int row);

} // namespace FormDesign

} // namespace ui
