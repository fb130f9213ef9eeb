/*
 * Builds the table of the window's controls once, on the first call to Controls, and hands out
 * that same table from then on. A small builder for each sort of row sets the fields such rows
 * share and leaves the rest at the defaults of Control. FormWidgets creates the controls in table
 * order, so moving a row changes what covers what and where the Tab key goes. The names are keys
 * by which other code looks the controls up.
 */
#include "ui/FormDesign.h"

#include "layout/BoardRows.h"

using namespace Qt::Literals::StringLiterals;

namespace ui {

namespace FormDesign {

namespace {

// The colours carry no alpha byte. CreateLabel passes them to QColor, whose QRgb constructor
// ignores alpha and yields an opaque colour.
constexpr QRgb kSilver = 0xC0C0C0;
constexpr QRgb kWhite = 0xFFFFFF;

constexpr int kEditFontPixels = 16;
// The source line under the rate sentence, in small type: it runs from the
// sentence's left edge to the convert button.
constexpr int kRateSourcePixels = 10;
// The right edge is 191 + 226 = 417, the left edge of the convert pictures. The top, 238, lies
// just under the sentence, which ends at 219 + 17 = 236.
constexpr QRect kRateSourceRoom{191, 238, 226, 11};
constexpr int kComboFontPixels = 13;
constexpr int kBoardFontPixels = 9;
constexpr int kBoardCellHeight = layout::kBoardRowHeight;
// The widths must fit between the column edges below: a left-block bid runs from 276 to 276 + 46 =
// 322, short of the ask at 330, and a pair from 216 to 267, short of the bid at 276.
constexpr int kBoardNumberWidth = 46;
constexpr int kBoardPairWidth = 51;
constexpr int kBoardBlockRows = layout::kBoardRowsPerBlock;

// The board lies straight on the navy panel: its labels are transparent and
// show the panel through.
constexpr bool kBoardTransparent = true;

// Left edges of the pair, bid, ask and change cells of each block.
struct BoardColumns {
    int pair, bid, ask, change;
};
constexpr BoardColumns kLeftBlock{216, 276, 330, 384};
constexpr BoardColumns kRightBlock{475, 532, 585, 640};

// A default QSize is -1 by -1, so the rectangle holds only a position; with autoSize set, the size
// comes from the picture.
Control Picture(const QString& name, QPoint pos, const QString& file, bool transparent,
                bool shown) {
    Control c;
    c.name = name;
    c.kind = Kind::Picture;
    c.rect = QRect(pos, QSize());
    c.picture = file;
    c.transparent = transparent;
    c.shown = shown;
    c.autoSize = true;
    return c;
}

Control DesignLabel(const QString& name, QRect rect, int pixelSize, bool bold, QRgb color,
                    const QString& text) {
    Control c;
    c.name = name;
    c.kind = Kind::Label;
    c.rect = rect;
    c.typeface = Typeface::Arial;
    c.pixelSize = pixelSize;
    c.bold = bold;
    c.color = color;
    c.text = text;
    c.transparent = true;
    c.autoSize = true;
    return c;
}

// autoSize stays false, so a cell keeps its rectangle whatever text it is given.
Control BoardLabel(const QString& name, QRect rect, const QString& text) {
    Control c;
    c.name = name;
    c.kind = Kind::Label;
    c.rect = rect;
    c.typeface = Typeface::Verdana;
    c.pixelSize = kBoardFontPixels;
    c.color = kWhite;
    c.text = text;
    c.transparent = kBoardTransparent;
    return c;
}

// A negative tabPosition makes CreatePushButton refuse focus. The font arguments matter for edits
// and lists only, as that function sets no font.
Control Windowed(const QString& name, Kind kind, QRect rect, Typeface typeface, int pixelSize,
                 int tabPosition) {
    Control c;
    c.name = name;
    c.kind = kind;
    c.rect = rect;
    c.typeface = typeface;
    c.pixelSize = pixelSize;
    c.tabPosition = tabPosition;
    return c;
}

void AddPicturesAndLabels(std::vector<Control>& design) {
    const auto withHint = [](Control c, const QString& hint) {
        c.hint = hint;
        return c;
    };
    const auto withHandCursor = [](Control c) {
        c.cursor = Qt::PointingHandCursor;
        return c;
    };
    // Only the closer carries a hint, on both of its pictures, since
    // whichever is shown is under the pointer.
    const QString quitHint = u"Quit"_s;
    Control background = Picture(u"imaBackGround"_s, {0, 0}, {}, false, true);
    // No stored picture: it keeps its design size until the loading step fills it.
    background.rect.setSize(kBackgroundDesignSize);

    // Empty until a refresh says where the rate comes from.
    Control rateSource =
        DesignLabel(u"labRateSource"_s, kRateSourceRoom, kRateSourcePixels, false, kSilver, {});
    rateSource.maximumWidth = kRateSourceRoom.width();

    // The captions: Arial 16 px, white, bold.
    const auto boldLabel = [](const QString& name, QRect rect, const QString& text) {
        return DesignLabel(name, rect, 16, true, kWhite, text);
    };

    // Later rows lie above earlier ones. The swap and convert buttons each have three pictures at
    // one position, of which only the Up one starts shown; the closer has two.
    design.insert(
        design.end(),
        {
            background,
            Picture(u"imaSwapOver"_s, {417, 184}, u"swap_over.bmp"_s, true, false),
            DesignLabel(u"labRate"_s, {191, 219, 130, 17}, 15, false, kSilver,
                        u"1 CHF = 0.604 EUR"_s),
            rateSource,
            Picture(u"imaConvertOver"_s, {417, 227}, u"convert_over.bmp"_s, true, false),
            withHint(Picture(u"imaCloser"_s, {505, 19}, u"closer.bmp"_s, false, true), quitHint),
            Picture(u"imaSwapUp"_s, {417, 184}, u"swap_up.bmp"_s, true, true),
            Picture(u"imaConvertUp"_s, {417, 227}, u"convert_up.bmp"_s, true, true),
            Picture(u"imaSwapDown"_s, {417, 184}, u"swap_down.bmp"_s, true, false),
            Picture(u"imaConvertDown"_s, {417, 227}, u"convert_down.bmp"_s, true, false),
            withHint(Picture(u"imaCloserOver"_s, {505, 19}, u"closer_over.bmp"_s, false, false),
                     quitHint),
            boldLabel(u"Label2"_s, {272, 80, 134, 19}, u"To be converted :"_s),
            boldLabel(u"Label3"_s, {313, 120, 90, 19}, u"Converted :"_s),
            boldLabel(u"Label4"_s, {125, 195, 59, 19}, u"Result :"_s),
            boldLabel(u"Label5"_s, {114, 163, 70, 19}, u"Amount :"_s),
            // Below the 600-pixel line and outside both shapes: never seen.
            Picture(u"imaMask"_s, {88, 600}, u"mask.bmp"_s, false, true),
            Picture(u"imaMaskWithRates"_s, {384, 328}, u"mask_with_rates.bmp"_s, false, false),
            withHandCursor(Picture(u"imaRight"_s, {487, 288}, u"arrow_right.bmp"_s, false, true)),
            withHandCursor(Picture(u"imaLeft"_s, {485, 288}, u"arrow_left.bmp"_s, false, false)),
        });
}

// Adds four cells for each of the 28 rows and then six headers: 28 x 4 + 6 = 118 labels.
void AddBoard(std::vector<Control>& design) {
    const QString designNumber = u"1.23456"_s;
    for (int row = 1; row <= layout::kBoardRows; ++row) {
        // Rows count from 1, as in the cell names, so row kBoardBlockRows is still in the left
        // block and the next one starts the right block.
        const BoardColumns& columns = row <= kBoardBlockRows ? kLeftBlock : kRightBlock;
        const int top = layout::BoardRowTop(row);
        const auto number = [&](const QString& name, int left) {
            return BoardLabel(name, {left, top, kBoardNumberWidth, kBoardCellHeight}, designNumber);
        };
        design.push_back(BoardLabel(PairCellName(row),
                                    {columns.pair, top, kBoardPairWidth, kBoardCellHeight},
                                    u"EURUSD"_s));
        design.push_back(number(BidCellName(row), columns.bid));
        design.push_back(number(AskCellName(row), columns.ask));
        design.push_back(number(ChangeCellName(row), columns.change));
    }
    // FormAccessibility finds these headers by name to take their role away. It skips a name it
    // cannot find, so a renamed header would stay exposed as static text beside the table.
    design.insert(design.end(), {
                                    BoardLabel(u"labBid1"_s, {284, 300, 33, 13}, u"BID"_s),
                                    BoardLabel(u"labAsk1"_s, {338, 300, 33, 13}, u"ASK"_s),
                                    BoardLabel(u"labChange1"_s, {384, 300, 48, 13}, u"Change"_s),
                                    BoardLabel(u"labBid2"_s, {540, 296, 33, 13}, u"BID"_s),
                                    BoardLabel(u"labAsk2"_s, {600, 296, 25, 13}, u"ASK"_s),
                                    BoardLabel(u"labChange2"_s, {639, 296, 48, 13}, u"Change"_s),
                                });
}

// CreateEdit and CreateComboBox do not read tabPosition: Qt's tab order follows the order of
// creation. The numbers 0 to 3 must therefore agree with the order of the insert at the end.
void AddWindowedControls(std::vector<Control>& design) {
    Control from = Windowed(u"comboFromCurrency"_s, Kind::ComboBox, {415, 76, 80, 24},
                            Typeface::MsSansSerif, kComboFontPixels, 0);
    Control into = Windowed(u"comboIntoCurrency"_s, Kind::ComboBox, {415, 117, 80, 24},
                            Typeface::Arial, kComboFontPixels, 1);
    Control amount = Windowed(u"ediFromValue"_s, Kind::Edit, {193, 158, 146, 24}, Typeface::Arial,
                              kEditFontPixels, 2);
    amount.text = u"0"_s;
    Control result = Windowed(u"ediResultValue"_s, Kind::Edit, {193, 189, 147, 24}, Typeface::Arial,
                              kEditFontPixels, 3);
    result.text = u"0"_s;
    result.readOnly = true;
    // Only their rectangles are used, as the logo and help areas.
    Control logo = Windowed(u"Button1"_s, Kind::PushButton, {8, 8, 233, 81}, Typeface::None, 0, -1);
    logo.text = logo.name;
    logo.shown = false;
    Control help =
        Windowed(u"Button2"_s, Kind::PushButton, {64, 240, 113, 89}, Typeface::None, 0, -1);
    help.text = help.name;
    help.shown = false;
    design.insert(design.end(), {from, into, amount, result, logo, help});
}

std::vector<Control> BuildDesign() {
    std::vector<Control> design;
    AddPicturesAndLabels(design);
    AddBoard(design);
    AddWindowedControls(design);
    return design;
}

} // namespace

// The static is built on the first call, and only once even if threads race for it. Callers share
// the one table and must not change it.
const std::vector<Control>& Controls() {
    static const std::vector<Control> design = BuildDesign();
    return design;
}

// Object names are compared with case, so a lookup should take the name from here: row 2 gives
// labPair2, row 3 labpair3.
QString PairCellName(int row) {
    return row == 3 ? u"labpair3"_s : u"labPair"_s + QString::number(row);
}

// The row is not checked: 29 gives bid29, a name that no control of the design bears.
QString BidCellName(int row) {
    return u"bid"_s + QString::number(row);
}

QString AskCellName(int row) {
    return u"ask"_s + QString::number(row);
}

QString ChangeCellName(int row) {
    return u"ch"_s + QString::number(row);
}

} // namespace FormDesign

} // namespace ui
