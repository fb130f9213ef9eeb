#include "ui/FormWidgets.h"

#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QStyledItemDelegate>

#include "rates/CurrencyCodes.h"
#include "ui/DesignFonts.h"
#include "ui/FormDesign.h"
#include "ui/GraphicControlHost.h"
#include "ui/HighDensityPictures.h"
#include "ui/LabelControl.h"
#include "ui/PictureControl.h"

using namespace Qt::Literals::StringLiterals;

namespace ui {

namespace FormWidgets {

namespace {

// Edit boxes and drop-down lists are drawn flat, in the system colours. The
// lists open as a plain list below the box, so that they show the design's
// eight rows at a time (Fusion otherwise pops up every item), with a flat
// drop-down button.
const auto kFlatStyle = uR"(
QLineEdit, QComboBox {
    border: 1px solid palette(mid);
    background: palette(base);
    color: palette(text);
    padding: 0px 2px;
}
QComboBox { combobox-popup: 0; }
QComboBox::drop-down {
    subcontrol-origin: padding;
    subcontrol-position: top right;
    width: 16px;
    border: none;
    border-left: 1px solid palette(midlight);
    background: palette(button);
}
QComboBox::down-arrow { image: url(:/pictures/drop_down.png); }
QLineEdit:focus, QComboBox:focus { border-color: palette(highlight); }
QComboBox QAbstractItemView {
    border: 1px solid palette(dark);
    selection-background-color: palette(highlight);
    selection-color: palette(highlighted-text);
}
)"_s;

QFont DesignFont(const FormDesign::Control& design) {
    switch (design.typeface) {
    case FormDesign::Typeface::Arial:
        return DesignFonts::Arial(design.pixelSize, design.bold);
    case FormDesign::Typeface::Verdana:
        return DesignFonts::Verdana(design.pixelSize);
    case FormDesign::Typeface::MsSansSerif:
        return DesignFonts::MsSansSerif(design.pixelSize);
    case FormDesign::Typeface::None:
        break;
    }
    return {};
}

GraphicControl* CreatePicture(QWidget& form, const FormDesign::Control& design) {
    auto* ima = new PictureControl(&form);
    ima->setObjectName(design.name);
    ima->setGeometry(design.rect);
    ima->setAutoSize(design.autoSize);
    ima->setTransparent(design.transparent);
    if (!design.picture.isEmpty()) {
        const QString path = u":/pictures/"_s + design.picture;
        ima->setPicture(QImage(path));
        ima->setHighDensityLoader(HighDensityPictures::ImageLoader(path));
    }
    ima->setVisible(design.shown);
    ima->setCursor(design.cursor);
    ima->setToolTip(design.hint);
    return ima;
}

// Every label of the window, the 118 of the rates board among them (the
// pair, bid, ask and change cells of its 28 rows and the column headers).
GraphicControl* CreateLabel(QWidget& form, const FormDesign::Control& design) {
    auto* lab = new LabelControl(&form);
    lab->setObjectName(design.name);
    lab->setGeometry(design.rect);
    lab->setTransparent(design.transparent);
    lab->setFont(DesignFont(design));
    lab->setColor(QColor(design.color));
    lab->setText(design.text);
    lab->setMaximumWidth(design.maximumWidth);
    // Last, so that the size is measured once, in the design's font:
    // measuring in the default font would load a font for nothing.
    lab->setAutoSize(design.autoSize);
    lab->setVisible(design.shown);
    return lab;
}

void CreateEdit(QWidget& form, const FormDesign::Control& design) {
    auto* edit = new QLineEdit(design.text, &form);
    edit->setObjectName(design.name);
    edit->setGeometry(design.rect);
    edit->setFont(DesignFont(design));
    edit->setStyleSheet(kFlatStyle);
    edit->setReadOnly(design.readOnly);
}

void CreateComboBox(QWidget& form, const FormDesign::Control& design) {
    auto* combo = new QComboBox(&form);
    combo->setObjectName(design.name);
    combo->setGeometry(design.rect);
    combo->setFont(DesignFont(design));
    combo->setStyleSheet(kFlatStyle);
    // A styled delegate honours the fixed item height given per item.
    combo->setItemDelegate(new QStyledItemDelegate(combo));
    combo->setMaxVisibleItems(FormDesign::kComboVisibleItems);
    for (const std::string_view code : rates::kCurrencyCodes)
        combo->addItem(QString::fromLatin1(code.data(), static_cast<qsizetype>(code.size())));
    for (int i = 0; i < combo->count(); ++i)
        combo->setItemData(i, QSize(0, FormDesign::kComboItemHeight), Qt::SizeHintRole);
    combo->setCurrentIndex(-1);
}

void CreatePushButton(QWidget& form, const FormDesign::Control& design) {
    auto* button = new QPushButton(design.text, &form);
    button->setObjectName(design.name);
    button->setGeometry(design.rect);
    button->setFocusPolicy(design.tabPosition < 0 ? Qt::NoFocus : Qt::StrongFocus);
    button->setVisible(design.shown);
}

} // namespace

void Create(QWidget& form, GraphicControlHost& graphics) {
    for (const FormDesign::Control& design : FormDesign::Controls()) {
        switch (design.kind) {
        case FormDesign::Kind::Picture:
            graphics.add(CreatePicture(form, design));
            break;
        case FormDesign::Kind::Label:
            graphics.add(CreateLabel(form, design));
            break;
        case FormDesign::Kind::Edit:
            CreateEdit(form, design);
            break;
        case FormDesign::Kind::ComboBox:
            CreateComboBox(form, design);
            break;
        case FormDesign::Kind::PushButton:
            CreatePushButton(form, design);
            break;
        }
    }
}

} // namespace FormWidgets

} // namespace ui
