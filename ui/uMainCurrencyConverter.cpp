#include "ui/uMainCurrencyConverter.h"

#include <variant>

#include <QIcon>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>

#include "rates/CurrencyCodes.h"
#include "ui/DesignFonts.h"
#include "ui/JpegResource.h"
#include "ui/LabelControl.h"
#include "ui/PictureControl.h"
#include "ui/WindowShape.h"

using namespace Qt::Literals::StringLiterals;

// Registers the embedded pictures (resources/resources.qrc). It lives in a
// static library, so nothing would pull it into the program otherwise.
static void InitPictureResources() {
    Q_INIT_RESOURCE(resources);
}

namespace {

constexpr QSize kClientSize(1226, 969);
constexpr QPoint kDesignPosition(62, 33);
constexpr int kWindowFontPixels = 11;

constexpr QRgb kSilver = 0xC0C0C0;
constexpr QRgb kWhite = 0xFFFFFF;

constexpr int kEditFontPixels = 16;
constexpr int kComboFontPixels = 13;
constexpr int kComboItemHeight = 16;
constexpr int kComboVisibleItems = 8;

constexpr int kBoardFontPixels = 9;
constexpr int kBoardCellHeight = 13;
constexpr int kBoardNumberWidth = 46;
constexpr int kBoardPairWidth = 51;
constexpr int kBoardBlockRows = 14;

// The board lies straight on the navy panel: the platform's visual styles
// count as in effect, which makes its labels transparent.
constexpr bool kBoardTransparent = true;

// Left edges of the pair, bid, ask and change cells of each block.
struct BoardColumns {
    int pair, bid, ask, change;
};
constexpr BoardColumns kLeftBlock{216, 276, 330, 384};
constexpr BoardColumns kRightBlock{475, 532, 585, 640};

int BoardRowTop(int row) {
    if (row > kBoardBlockRows)
        return 309 + kBoardCellHeight * (row - 15);
    if (row == 1)
        return 312;
    if (row == 2)
        return 324;
    if (row == kBoardBlockRows)
        return 479; // 12 below row 13, not 13
    return 337 + kBoardCellHeight * (row - 3);
}

struct BoardHeader {
    const char16_t* name;
    QRect rect;
    const char16_t* text;
};
constexpr BoardHeader kBoardHeaders[] = {
    {u"labBid1", {284, 300, 33, 13}, u"BID"},       {u"labAsk1", {338, 300, 33, 13}, u"ASK"},
    {u"labChange1", {384, 300, 48, 13}, u"Change"}, {u"labBid2", {540, 296, 33, 13}, u"BID"},
    {u"labAsk2", {600, 296, 25, 13}, u"ASK"},       {u"labChange2", {639, 296, 48, 13}, u"Change"},
};

// Edit boxes and drop-down lists are drawn flat, in the system colours.
const auto kFlatStyle = uR"(
QLineEdit, QComboBox {
    border: 1px solid palette(mid);
    background: palette(base);
    color: palette(text);
    padding: 0px 2px;
}
QLineEdit:focus, QComboBox:focus { border-color: palette(highlight); }
QComboBox QAbstractItemView {
    border: 1px solid palette(dark);
    selection-background-color: palette(highlight);
    selection-color: palette(highlighted-text);
}
)"_s;

QString Text(const char16_t* text) {
    return QString::fromUtf16(text);
}

QImage DesignPicture(const char16_t* file) {
    return QImage(u":/pictures/"_s + Text(file));
}

} // namespace

TmainFormCurrencyConverter::TmainFormCurrencyConverter(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowSystemMenuHint)
    , m_graphics(this) {
    InitPictureResources();
    setObjectName(u"mainFormCurrencyConverter"_s);
    setWindowTitle(u"Zorvel Currency Converter"_s);
    setWindowIcon(QIcon(u":/MAINICON"_s));
    setFont(DesignFonts::MsSansSerif(kWindowFontPixels));
    setBackgroundRole(QPalette::Button);
    setAutoFillBackground(true);
    setFixedSize(kClientSize);
    move(kDesignPosition);
    // Moves over the background reset the picture buttons even with no
    // mouse button held.
    setMouseTracking(true);

    CreateGraphicControls();
    CreateBoard();
    CreateWindowedControls();
    BindHandlers();
    LoadStartupState();
    FormCreate();
}

TmainFormCurrencyConverter::~TmainFormCurrencyConverter() = default;

void TmainFormCurrencyConverter::CreateGraphicControls() {
    using Form = TmainFormCurrencyConverter;
    struct PictureDesign {
        PictureControl* Form::*field;
        const char16_t* name;
        QPoint pos;
        const char16_t* file; // none: filled while the window loads
        bool transparent;
        bool shown;
        Qt::CursorShape cursor = Qt::ArrowCursor;
        const char16_t* hint = u"";
    };
    struct LabelDesign {
        LabelControl* Form::*field;
        const char16_t* name;
        QRect rect;
        int pixelSize;
        bool bold;
        QRgb color;
        const char16_t* text;
    };
    using ControlDesign = std::variant<PictureDesign, LabelDesign>;

    // Stacking order: each control lies above those before it.
    const ControlDesign design[] = {
        PictureDesign{&Form::imaBackGround, u"imaBackGround", {0, 0}, nullptr, false, true},
        PictureDesign{
            &Form::imaSwapOver, u"imaSwapOver", {417, 184}, u"swap_over.bmp", true, false},
        LabelDesign{&Form::labRate,
                    u"labRate",
                    {191, 219, 130, 17},
                    15,
                    false,
                    kSilver,
                    u"1 CHF = 0.604 EUR"},
        PictureDesign{
            &Form::imaConvertOver, u"imaConvertOver", {417, 227}, u"convert_over.bmp", true, false},
        PictureDesign{&Form::imaCloser,
                      u"imaCloser",
                      {505, 19},
                      u"closer.bmp",
                      false,
                      true,
                      Qt::ArrowCursor,
                      u"Quit"},
        PictureDesign{&Form::imaSwapUp, u"imaSwapUp", {417, 184}, u"swap_up.bmp", true, true},
        PictureDesign{
            &Form::imaConvertUp, u"imaConvertUp", {417, 227}, u"convert_up.bmp", true, true},
        PictureDesign{
            &Form::imaSwapDown, u"imaSwapDown", {417, 184}, u"swap_down.bmp", true, false},
        PictureDesign{
            &Form::imaConvertDown, u"imaConvertDown", {417, 227}, u"convert_down.bmp", true, false},
        PictureDesign{&Form::imaCloserOver,
                      u"imaCloserOver",
                      {505, 19},
                      u"closer_over.bmp",
                      false,
                      false,
                      Qt::ArrowCursor,
                      u"Quit"},
        LabelDesign{nullptr, u"Label2", {272, 80, 134, 19}, 16, true, kWhite, u"To be converted :"},
        LabelDesign{nullptr, u"Label3", {313, 120, 90, 19}, 16, true, kWhite, u"Converted :"},
        LabelDesign{nullptr, u"Label4", {125, 195, 59, 19}, 16, true, kWhite, u"Result :"},
        LabelDesign{nullptr, u"Label5", {114, 163, 70, 19}, 16, true, kWhite, u"Amount :"},
        // Below the 600-pixel line and outside both shapes: never seen.
        PictureDesign{&Form::imaMask, u"imaMask", {88, 600}, u"mask.bmp", false, true},
        PictureDesign{&Form::imaMaskWithRates,
                      u"imaMaskWithRates",
                      {384, 328},
                      u"mask_with_rates.bmp",
                      false,
                      false},
        PictureDesign{&Form::imaRight,
                      u"imaRight",
                      {487, 288},
                      u"arrow_right.bmp",
                      false,
                      true,
                      Qt::PointingHandCursor},
        PictureDesign{&Form::imaLeft,
                      u"imaLeft",
                      {485, 288},
                      u"arrow_left.bmp",
                      false,
                      false,
                      Qt::PointingHandCursor},
    };

    for (const ControlDesign& control : design) {
        if (const auto* picture = std::get_if<PictureDesign>(&control)) {
            auto* ima = new PictureControl(this);
            ima->setObjectName(Text(picture->name));
            ima->move(picture->pos);
            ima->setAutoSize(true);
            ima->setTransparent(picture->transparent);
            if (picture->file)
                ima->setPicture(DesignPicture(picture->file));
            ima->setVisible(picture->shown);
            ima->setCursor(picture->cursor);
            ima->setToolTip(Text(picture->hint));
            this->*(picture->field) = ima;
            m_graphics.add(ima);
        } else {
            const auto& label = std::get<LabelDesign>(control);
            auto* lab = new LabelControl(this);
            lab->setObjectName(Text(label.name));
            lab->setGeometry(label.rect);
            lab->setAutoSize(true);
            lab->setTransparent(true);
            lab->setFont(DesignFonts::Arial(label.pixelSize, label.bold));
            lab->setColor(QColor(label.color));
            lab->setText(Text(label.text));
            if (label.field)
                this->*(label.field) = lab;
            m_graphics.add(lab);
        }
    }
    // The background has no stored picture; until the loading step fills it,
    // it keeps its design size.
    imaBackGround->resize(QSize(800, 600));
}

void TmainFormCurrencyConverter::CreateBoard() {
    const auto addCell = [this](const QString& name, const QRect& rect, const QString& text) {
        auto* cell = new LabelControl(this);
        cell->setObjectName(name);
        cell->setGeometry(rect);
        cell->setTransparent(kBoardTransparent);
        cell->setFont(DesignFonts::Verdana(kBoardFontPixels));
        cell->setColor(QColor(kWhite));
        cell->setText(text);
        m_graphics.add(cell);
        return cell;
    };

    for (int row = 1; row <= static_cast<int>(rates::kBoardRows); ++row) {
        const BoardColumns& columns = row <= kBoardBlockRows ? kLeftBlock : kRightBlock;
        const int top = BoardRowTop(row);
        const QString number = QString::number(row);
        const QString pairName = row == 3 ? u"labpair3"_s : u"labPair"_s + number;
        const auto numberCell = [&](const QString& prefix, int left) {
            return addCell(prefix + number, {left, top, kBoardNumberWidth, kBoardCellHeight},
                           u"1.23456"_s);
        };
        BoardCells& cells = m_board[static_cast<std::size_t>(row - 1)];
        cells.pair =
            addCell(pairName, {columns.pair, top, kBoardPairWidth, kBoardCellHeight}, u"EURUSD"_s);
        cells.bid = numberCell(u"bid"_s, columns.bid);
        cells.ask = numberCell(u"ask"_s, columns.ask);
        cells.change = numberCell(u"ch"_s, columns.change);
    }
    for (const BoardHeader& header : kBoardHeaders)
        addCell(Text(header.name), header.rect, Text(header.text));
}

void TmainFormCurrencyConverter::CreateWindowedControls() {
    const auto makeEdit = [this](const QString& name, const QRect& rect) {
        auto* edit = new QLineEdit(u"0"_s, this);
        edit->setObjectName(name);
        edit->setGeometry(rect);
        edit->setFont(DesignFonts::Arial(kEditFontPixels));
        edit->setStyleSheet(kFlatStyle);
        return edit;
    };
    const auto makeCombo = [this](const QString& name, const QRect& rect, const QFont& font) {
        auto* combo = new QComboBox(this);
        combo->setObjectName(name);
        combo->setGeometry(rect);
        combo->setFont(font);
        combo->setStyleSheet(kFlatStyle);
        // A styled delegate honours the fixed item height given per item.
        combo->setItemDelegate(new QStyledItemDelegate(combo));
        combo->setMaxVisibleItems(kComboVisibleItems);
        for (const std::string_view code : rates::kCurrencyCodes)
            combo->addItem(QString::fromLatin1(code.data(), static_cast<qsizetype>(code.size())));
        for (int i = 0; i < combo->count(); ++i)
            combo->setItemData(i, QSize(0, kComboItemHeight), Qt::SizeHintRole);
        combo->setCurrentIndex(-1);
        return combo;
    };
    // Only their rectangles are used: they are never shown nor focused.
    const auto makeHiddenButton = [this](const QString& name, const QRect& rect) {
        auto* button = new QPushButton(name, this);
        button->setObjectName(name);
        button->setGeometry(rect);
        button->setFocusPolicy(Qt::NoFocus);
        button->hide();
        return button;
    };

    ediFromValue = makeEdit(u"ediFromValue"_s, {193, 158, 146, 24});
    ediResultValue = makeEdit(u"ediResultValue"_s, {193, 189, 147, 24});
    ediResultValue->setReadOnly(true);
    comboFromCurrency = makeCombo(u"comboFromCurrency"_s, {415, 76, 80, 24},
                                  DesignFonts::MsSansSerif(kComboFontPixels));
    comboIntoCurrency =
        makeCombo(u"comboIntoCurrency"_s, {415, 117, 80, 24}, DesignFonts::Arial(kComboFontPixels));
    Button1 = makeHiddenButton(u"Button1"_s, {8, 8, 233, 81});
    Button2 = makeHiddenButton(u"Button2"_s, {64, 240, 113, 89});

    setTabOrder(comboFromCurrency, comboIntoCurrency);
    setTabOrder(comboIntoCurrency, ediFromValue);
    setTabOrder(ediFromValue, ediResultValue);
}

void TmainFormCurrencyConverter::BindHandlers() {
    using Form = TmainFormCurrencyConverter;
    connect(imaRight, &GraphicControl::mouseDown, this, &Form::imaRightMouseDown);
    connect(imaRight, &GraphicControl::mouseUp, this, &Form::imaRightMouseUp);
    connect(imaLeft, &GraphicControl::mouseDown, this, &Form::imaLeftMouseDown);
    connect(imaLeft, &GraphicControl::mouseUp, this, &Form::imaLeftMouseUp);
}

// The loading step: runs after the controls exist and before FormCreate.
void TmainFormCurrencyConverter::LoadStartupState() {
    imaBackGround->setPicture(LoadJpegResource(u"SPLASH"_s));
}

void TmainFormCurrencyConverter::FormCreate() {
    ApplyCompactShape();
}

void TmainFormCurrencyConverter::ApplyCompactShape() {
    if (CompactRegion.isEmpty())
        CompactRegion = WindowShape::RegionFromMask(imaMask->picture());
    setMask(CompactRegion);
}

void TmainFormCurrencyConverter::ApplyRatesShape() {
    if (RatesRegion.isEmpty())
        RatesRegion = WindowShape::RegionFromMask(imaMaskWithRates->picture());
    setMask(RatesRegion);
}

bool TmainFormCurrencyConverter::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        if (!m_graphics.toolTip(*static_cast<QHelpEvent*>(event)))
            event->ignore();
        return true;
    }
    return QWidget::event(event);
}

void TmainFormCurrencyConverter::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    m_graphics.paint(painter, event->region());
}

void TmainFormCurrencyConverter::mousePressEvent(QMouseEvent* event) {
    m_graphics.mousePress(*event);
}

void TmainFormCurrencyConverter::mouseDoubleClickEvent(QMouseEvent* event) {
    m_graphics.mouseDoubleClick(*event);
}

void TmainFormCurrencyConverter::mouseMoveEvent(QMouseEvent* event) {
    m_graphics.mouseMove(*event);
}

void TmainFormCurrencyConverter::mouseReleaseEvent(QMouseEvent* event) {
    m_graphics.mouseRelease(*event);
}

void TmainFormCurrencyConverter::imaRightMouseDown(Qt::MouseButton, Qt::KeyboardModifiers, QPoint) {
    ApplyRatesShape();
}

void TmainFormCurrencyConverter::imaRightMouseUp(Qt::MouseButton, Qt::KeyboardModifiers, QPoint) {
    imaRight->hide();
    imaLeft->show();
}

void TmainFormCurrencyConverter::imaLeftMouseDown(Qt::MouseButton, Qt::KeyboardModifiers, QPoint) {
    ApplyCompactShape();
}

void TmainFormCurrencyConverter::imaLeftMouseUp(Qt::MouseButton, Qt::KeyboardModifiers, QPoint) {
    imaRight->show();
    imaLeft->hide();
}
