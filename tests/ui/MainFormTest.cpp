/*
 * Checks the converter window against its design in two states: as created, and after a start-up
 * against a local quote server. init() builds a fresh harness and form for each test function and
 * data row, and cleanup() drops them, so no state passes from one row to the next. Tests that need
 * start-up results call started() first; the others read the untouched design values. Controls are
 * looked up by object name through control(), with expected rectangles from DesignRect() or
 * written out in the data rows. The later tests drive focus, the drop-down lists and the arrow
 * that switches the window between two outlines.
 */
#include <memory>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "tests/ui/support/DesignRects.h"
#include "tests/ui/support/FormHarness.h"
#include "tests/ui/support/PinnedLocale.h"
#include "ui/LabelControl.h"
#include "ui/PictureControl.h"
#include "ui/WindowShape.h"
#include "ui/uMainCurrencyConverter.h"

using namespace Qt::Literals::StringLiterals;
using namespace ui;
using uitest::DesignRect;

// Numbers are spelt with "." here.
[[maybe_unused]] static const bool kLocalePinned = uitest::PinLocale("C.UTF-8");

namespace {

using Form = TmainFormCurrencyConverter;

// Order counts: dropDownLists() compares the whole item list of both boxes with this one, so a
// currency added to a box must also go in here at the same position.
const QStringList kCurrencies{u"AUD"_s, u"CAD"_s, u"CHF"_s, u"EUR"_s, u"GBP"_s, u"HKD"_s,
                              u"JPY"_s, u"MXN"_s, u"NOK"_s, u"NZD"_s, u"PLN"_s, u"SEK"_s,
                              u"SGD"_s, u"TRY"_s, u"USD"_s, u"XAG"_s, u"XAU"_s, u"ZAR"_s};

// Pictures and labels other than the board, bottom first.
const QStringList kStackingOrder{
    u"imaBackGround"_s,    u"imaSwapOver"_s,    u"labRate"_s,       u"labRateSource"_s,
    u"imaConvertOver"_s,   u"imaCloser"_s,      u"imaSwapUp"_s,     u"imaConvertUp"_s,
    u"imaSwapDown"_s,      u"imaConvertDown"_s, u"imaCloserOver"_s, u"Label2"_s,
    u"Label3"_s,           u"Label4"_s,         u"Label5"_s,        u"imaMask"_s,
    u"imaMaskWithRates"_s, u"imaRight"_s,       u"imaLeft"_s};

// Expected outlines are computed from the mask picture instead of being written down as
// coordinates, so a redrawn mask needs no change in the shape tests.
QRegion Shape(const QString& mask) {
    return WindowShape::RegionFromMask(QImage(u":/pictures/"_s + mask));
}

} // namespace

// Qt Test finds the private slots through the meta-object. A slot whose name ends in _data fills
// the table for the slot of the same name without the suffix, which then runs once per row, with
// init() and cleanup() around each run.
class MainFormTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void window();
    void pictures_data();
    void pictures();
    void labels_data();
    void labels();
    void board_data();
    void board();
    void stackingOrder();
    void designFontsResolveToInstalledFamilies_data();
    void designFontsResolveToInstalledFamilies();
    void editBoxes_data();
    void editBoxes();
    void dropDownLists_data();
    void dropDownLists();
    void hiddenButtonsNeverShowNorFocus();
    void tabOrder();
    void firstFocusFallsOnTheSourceList();
    void openListShowsEightRows_data();
    void openListShowsEightRows();
    void backgroundComesFromSplash();
    void compactShapeBeforeFirstShow();
    void arrowPressChangesShapeReleaseSwapsArrows_data();
    void arrowPressChangesShapeReleaseSwapsArrows();
    void expandingTwiceKeepsOutline();
    void arrowsShowHandCursor();

private:
    template <class T>
    T* control(const QString& name) const {
        // Both the object name and the type T have to match, otherwise the result is null.
        // designFontsResolveToInstalledFamilies() relies on that to tell a label from a widget;
        // tests that use the result unchecked depend on the name being right.
        return m_form->findChild<T*>(name);
    }

    // The form in its design state; started() runs its start-up against a
    // local quote server.
    bool started() { return m_harness->start(); }
    // Owns the fixture. m_form only refers to the form handed out by the harness and must not be
    // used after the harness is reset.
    std::unique_ptr<uitest::FormHarness> m_harness;
    Form* m_form = nullptr;
};

// Only create() is called here, not start(), so that labels(), board(), editBoxes() and
// dropDownLists() can still see the design texts and the empty selection.
void MainFormTest::init() {
    m_harness = std::make_unique<uitest::FormHarness>();
    m_form = &m_harness->create();
}

void MainFormTest::cleanup() {
    // Cleared before the harness goes, so the pointer does not dangle between two tests.
    m_form = nullptr;
    m_harness.reset();
}

void MainFormTest::window() {
    QCOMPARE(m_form->objectName(), u"mainFormCurrencyConverter"_s);
    QCOMPARE(m_form->windowTitle(), u"Zorvel Currency Converter"_s);
    QVERIFY(m_form->isWindow());
    QVERIFY(m_form->windowFlags() & Qt::FramelessWindowHint);
    QCOMPARE(m_form->size(), QSize(1226, 969));
    // Minimum and maximum equal to the size make the window fixed. The mouse tests use plain form
    // coordinates such as (520, 294) and count on that.
    QCOMPARE(m_form->minimumSize(), QSize(1226, 969));
    QCOMPARE(m_form->maximumSize(), QSize(1226, 969));
    // The X11 tests add this same position to form coordinates to get screen coordinates, so a
    // move of the window has to be carried over there.
    QCOMPARE(m_form->pos(), QPoint(62, 33));
    QVERIFY(!m_form->isVisible());
    QCOMPARE(m_form->backgroundRole(), QPalette::Button);
    // Outside its shape the window is transparent, not filled.
    QVERIFY(m_form->testAttribute(Qt::WA_TranslucentBackground));
    QVERIFY(!m_form->autoFillBackground());
    QVERIFY(m_form->windowIcon().availableSizes().contains(QSize(32, 32)));
    // families() gives the name that was asked for, not the font that was found, so this holds on
    // a machine without MS Sans Serif. What the name resolves to is checked in
    // designFontsResolveToInstalledFamilies().
    QCOMPARE(m_form->font().families().first(), u"MS Sans Serif"_s);
    QCOMPARE(m_form->font().pixelSize(), 11);
}

void MainFormTest::pictures_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<bool>("transparent");
    QTest::addColumn<QColor>("key"); // the bottom-left pixel of a transparent picture
    QTest::addColumn<QString>("hint");

    // The two Up pictures use the first key; the transparent Over and Down pictures use the
    // second.
    const QColor upKey(0xFF, 0x01, 0xDE);
    const QColor overKey(0xFF, 0x1F, 0xFC);
    // An invalid colour for the opaque pictures. pictures() compares the key only when the
    // transparent column is true, so this value is never checked.
    const QColor none;
    // One name serves as row title, object name and key for DesignRect(), so the three cannot
    // drift apart. Without a hint the column stays empty, and pictures() then requires an empty
    // tool tip.
    const auto row = [](const char* name, bool shown, bool transparent, QColor key,
                        const QString& hint = {}) {
        const QString control = QString::fromLatin1(name);
        QTest::newRow(name) << control << DesignRect(control) << shown << transparent << key
                            << hint;
    };
    row("imaBackGround", true, false, none);
    // Only the two closer pictures carry a hint; the keys are in the
    // accessible descriptions.
    const QString quit = u"Quit"_s;
    // The shown column describes the idle state after start-up: Up pictures visible, Over and Down
    // hidden, and imaRight visible with imaLeft hidden, which goes with the compact outline.
    row("imaSwapOver", false, true, overKey);
    row("imaConvertOver", false, true, overKey);
    row("imaCloser", true, false, none, quit);
    row("imaSwapUp", true, true, upKey);
    row("imaConvertUp", true, true, upKey);
    row("imaSwapDown", false, true, overKey);
    row("imaConvertDown", false, true, overKey);
    row("imaCloserOver", false, false, none, quit);
    row("imaMask", true, false, none);
    row("imaMaskWithRates", false, false, none);
    row("imaRight", true, false, none);
    row("imaLeft", false, false, none);
}

void MainFormTest::pictures() {
    QFETCH(QString, name);
    QFETCH(QRect, geometry);
    QFETCH(bool, shown);
    QFETCH(bool, transparent);
    QFETCH(QColor, key);
    QFETCH(QString, hint);
    QVERIFY(started()); // the background's picture comes with the start-up

    const auto* picture = control<PictureControl>(name);
    QVERIFY(picture);
    QCOMPARE(picture->geometry(), geometry);
    // The picture must fill its control exactly, so a bitmap swapped for one of another size fails
    // here even if the design rectangle is unchanged.
    QCOMPARE(picture->picture().size(), geometry.size());
    // The form itself has not been shown at this point, yet many rows expect true: isVisible() on
    // a picture gives the control's own state, unlike that of a QWidget, which also depends on its
    // window.
    QCOMPARE(picture->isVisible(), shown);
    QCOMPARE(picture->isTransparent(), transparent);
    QVERIFY(picture->autoSize());
    if (transparent)
        QCOMPARE(picture->keyColor(), key);
    QCOMPARE(picture->toolTip(), hint);
}

void MainFormTest::labels_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QPoint>("pos");
    QTest::addColumn<QSize>("designSize");
    QTest::addColumn<int>("pixelSize");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<QColor>("color");
    QTest::addColumn<QString>("text");

    const QColor silver(0xC0, 0xC0, 0xC0);
    // This is the design text with its sample rate. It is still there because labels() does not
    // run the start-up.
    QTest::newRow("labRate") << u"labRate"_s << DesignRect(u"labRate").topLeft()
                             << DesignRect(u"labRate").size() << 15 << false << silver
                             << u"1 CHF = 0.604 EUR"_s;
    // Empty until the first refresh: no width, the height of its small type.
    QTest::newRow("labRateSource")
        << u"labRateSource"_s << DesignRect(u"labRateSource").topLeft()
        << QSize(0, DesignRect(u"labRateSource").height()) << 10 << false << silver << QString();
    QTest::newRow("Label2") << u"Label2"_s << DesignRect(u"Label2").topLeft()
                            << DesignRect(u"Label2").size() << 16 << true << QColor(Qt::white)
                            << u"To be converted :"_s;
    QTest::newRow("Label3") << u"Label3"_s << DesignRect(u"Label3").topLeft()
                            << DesignRect(u"Label3").size() << 16 << true << QColor(Qt::white)
                            << u"Converted :"_s;
    QTest::newRow("Label4") << u"Label4"_s << DesignRect(u"Label4").topLeft()
                            << DesignRect(u"Label4").size() << 16 << true << QColor(Qt::white)
                            << u"Result :"_s;
    QTest::newRow("Label5") << u"Label5"_s << DesignRect(u"Label5").topLeft()
                            << DesignRect(u"Label5").size() << 16 << true << QColor(Qt::white)
                            << u"Amount :"_s;
}

// The size follows the text: exactly the text's extent in the font used,
// which is the design size up to the stand-in font's rounding (the design's
// 11 pt is 14.67 px, and line heights round differently).
void MainFormTest::labels() {
    QFETCH(QString, name);
    QFETCH(QPoint, pos);
    QFETCH(QSize, designSize);
    QFETCH(int, pixelSize);
    QFETCH(bool, bold);
    QFETCH(QColor, color);
    QFETCH(QString, text);

    const auto* label = control<LabelControl>(name);
    QVERIFY(label);
    QCOMPARE(label->pos(), pos);
    // Measured with the label's own font, so the expected size follows whichever font the system
    // supplies. An empty text has an advance of 0, which gives labRateSource its zero width.
    const QFontMetrics metrics(label->font());
    QCOMPARE(label->size(), QSize(metrics.horizontalAdvance(text), metrics.height()));
    // The design size is met only within 4 pixels across and 2 down: a label designed 100 wide may
    // be 96 to 104. The message prints the actual size, since the condition alone would not show
    // it.
    QVERIFY2(qAbs(label->size().width() - designSize.width()) <= 4 &&
                 qAbs(label->size().height() - designSize.height()) <= 2,
             qPrintable(u"size %1x%2"_s.arg(label->size().width()).arg(label->size().height())));
    QCOMPARE(label->font().families().first(), u"Arial"_s);
    QCOMPARE(label->font().pixelSize(), pixelSize);
    QCOMPARE(label->font().bold(), bold);
    QCOMPARE(label->color(), color);
    QCOMPARE(label->text(), text);
    QVERIFY(label->isTransparent());
    QVERIFY(label->autoSize());
    QVERIFY(label->isVisible());
}

// Builds 28 rows of four cells plus six headings, 28 * 4 + 6 = 118 labels. stackingOrder() adds
// the same 118 to its count, so both have to change together.
void MainFormTest::board_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("text");

    // The left half is listed by hand because its steps are uneven: 312 to 324 and 467 to 479 are
    // 12 pixels, the others 13.
    const int leftTops[] = {312, 324, 337, 350, 363, 376, 389, 402, 415, 428, 441, 454, 467, 479};
    for (int row = 1; row <= 28; ++row) {
        const bool left = row <= 14;
        // Rows 1 to 14 take their top from the table, rows 15 to 28 from an even step of 13: row
        // 15 lies at 309, row 16 at 322 and row 28 at 309 + 13 * 13 = 478.
        const int top = left ? leftTops[row - 1] : 309 + 13 * (row - 15);
        // Object names are compared with regard to case, and the third pair label is spelt with a
        // small p, so the general pattern would not find it.
        const QString pair = row == 3 ? u"labpair3"_s : u"labPair%1"_s.arg(row);
        // Left edge and width of the four cells in a row; the edge depends on the half of the
        // board. Row 16, for example, gives ask16 the rectangle (585, 322, 46, 13).
        const struct {
            QString name;
            int left;
            int width;
            QString text;
        } cells[] = {
            {pair, left ? 216 : 475, 51, u"EURUSD"_s},
            {u"bid%1"_s.arg(row), left ? 276 : 532, 46, u"1.23456"_s},
            {u"ask%1"_s.arg(row), left ? 330 : 585, 46, u"1.23456"_s},
            {u"ch%1"_s.arg(row), left ? 384 : 640, 46, u"1.23456"_s},
        };
        for (const auto& cell : cells)
            QTest::newRow(qPrintable(cell.name))
                << cell.name << QRect(cell.left, top, cell.width, 13) << cell.text;
    }
    // The headings are written out singly because the halves do not mirror each other: the left
    // ones lie at 300, the right ones at 296, and labAsk2 is narrower than the other BID and ASK
    // headings.
    QTest::newRow("labBid1") << u"labBid1"_s << QRect(284, 300, 33, 13) << u"BID"_s;
    QTest::newRow("labAsk1") << u"labAsk1"_s << QRect(338, 300, 33, 13) << u"ASK"_s;
    QTest::newRow("labChange1") << u"labChange1"_s << QRect(384, 300, 48, 13) << u"Change"_s;
    QTest::newRow("labBid2") << u"labBid2"_s << QRect(540, 296, 33, 13) << u"BID"_s;
    QTest::newRow("labAsk2") << u"labAsk2"_s << QRect(600, 296, 25, 13) << u"ASK"_s;
    QTest::newRow("labChange2") << u"labChange2"_s << QRect(639, 296, 48, 13) << u"Change"_s;
}

void MainFormTest::board() {
    QFETCH(QString, name);
    QFETCH(QRect, geometry);
    QFETCH(QString, text);

    const auto* label = control<LabelControl>(name);
    QVERIFY(label);
    QCOMPARE(label->geometry(), geometry);
    // The sample texts of the design are expected, since the start-up has not run and no quote has
    // been written into the cells.
    QCOMPARE(label->text(), text);
    QCOMPARE(label->font().families().first(), u"Verdana"_s);
    QCOMPARE(label->font().pixelSize(), 9);
    QVERIFY(!label->font().bold());
    QCOMPARE(label->color(), QColor(Qt::white));
    // Board cells keep their fixed rectangle whatever text they hold, in contrast to the labels
    // checked in labels(), whose size follows the text.
    QVERIFY(!label->autoSize());
    QVERIFY(label->isTransparent());
    QVERIFY(label->isVisible());
}

void MainFormTest::stackingOrder() {
    const auto& controls = m_form->GraphicControls().controls();
    // 19 named controls plus the 118 board labels make 137. The cast gives both sides the same
    // type, which QCOMPARE requires.
    QCOMPARE(controls.size(), std::size_t(kStackingOrder.size()) + 118);
    QStringList names;
    for (const GraphicControl* control : controls)
        names << control->objectName();
    // Compared as a whole list, so two neighbours that trade places fail as surely as a control
    // that is absent. The list runs from the bottom up, so a later control lies over an earlier
    // one.
    QCOMPARE(names.mid(0, kStackingOrder.size()), kStackingOrder);
    // The board lies above every other picture and label.
    for (const QString& name : names.mid(kStackingOrder.size()))
        QVERIFY2(qobject_cast<const LabelControl*>(control<LabelControl>(name)), qPrintable(name));
    // A set drops duplicates, so equal sizes mean that the names are unique. Lookups by name
    // through control() would otherwise pick one of several controls.
    QCOMPARE(QSet<QString>(names.begin(), names.end()).size(), names.size());
}

void MainFormTest::designFontsResolveToInstalledFamilies_data() {
    // One control stands for each design family; standIn is the family expected when the design
    // family is not installed.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("standIn");
    QTest::newRow("Arial") << u"Label2"_s << u"Liberation Sans"_s;
    QTest::newRow("Verdana") << u"bid1"_s << u"DejaVu Sans"_s;
    QTest::newRow("MS Sans Serif") << u"comboFromCurrency"_s << u"Liberation Sans"_s;
}

void MainFormTest::designFontsResolveToInstalledFamilies() {
    QFETCH(QString, name);
    QFETCH(QString, standIn);
    QFont font;
    // Labels are not found as QWidget here, so they are tried first. The combo box row gets null
    // from the label lookup and goes on to the widget branch.
    if (const auto* label = control<LabelControl>(name))
        font = label->font();
    else
        font = control<QWidget>(name)->font();
    const QString design = font.families().first();
    const QString used = QFontInfo(font).family();
    QVERIFY(QFontDatabase::families().contains(used));
    // Works on machines with and without the design fonts: if Arial is installed, Label2 must use
    // Arial itself; if not, it must use Liberation Sans.
    QCOMPARE(used, QFontDatabase::families().contains(design) ? design : standIn);
}

void MainFormTest::editBoxes_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<bool>("readOnly");
    QTest::newRow("ediFromValue") << u"ediFromValue"_s << DesignRect(u"ediFromValue") << false;
    QTest::newRow("ediResultValue") << u"ediResultValue"_s << DesignRect(u"ediResultValue") << true;
}

void MainFormTest::editBoxes() {
    QFETCH(QString, name);
    QFETCH(QRect, geometry);
    QFETCH(bool, readOnly);
    const auto* edit = control<QLineEdit>(name);
    QVERIFY(edit);
    QCOMPARE(edit->geometry(), geometry);
    QCOMPARE(edit->text(), u"0"_s);
    QCOMPARE(edit->isReadOnly(), readOnly);
    QCOMPARE(edit->font().families().first(), u"Arial"_s);
    QCOMPARE(edit->font().pixelSize(), 16);
    QVERIFY(!edit->styleSheet().isEmpty());
    // isHidden() asks about the box's own setting. isVisible() would be false here in any case,
    // because the parent window has not been shown.
    QVERIFY(!edit->isHidden());
}

void MainFormTest::dropDownLists_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("family");
    QTest::newRow("comboFromCurrency")
        << u"comboFromCurrency"_s << DesignRect(u"comboFromCurrency") << u"MS Sans Serif"_s;
    QTest::newRow("comboIntoCurrency")
        << u"comboIntoCurrency"_s << DesignRect(u"comboIntoCurrency") << u"Arial"_s;
}

void MainFormTest::dropDownLists() {
    QFETCH(QString, name);
    QFETCH(QRect, geometry);
    QFETCH(QString, family);
    const auto* combo = control<QComboBox>(name);
    QVERIFY(combo);
    QCOMPARE(combo->geometry(), geometry);
    QCOMPARE(combo->font().families().first(), family);
    QCOMPARE(combo->font().pixelSize(), 13);
    QVERIFY(!combo->isEditable());
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
    QCOMPARE(items, kCurrencies);
    // Nothing is selected in the design state; -1 is the index of a QComboBox without a current
    // item.
    QCOMPARE(combo->currentIndex(), -1);
    // Eight of the 18 currencies fit in the open list. openListShowsEightRows() checks the same
    // limit on the popup as it is really laid out.
    QCOMPARE(combo->maxVisibleItems(), 8);
    QCOMPARE(combo->view()->sizeHintForRow(0), 16);
    QVERIFY(!combo->styleSheet().isEmpty());
    QVERIFY(!combo->isHidden());
}

void MainFormTest::hiddenButtonsNeverShowNorFocus() {
    QVERIFY(started());
    m_form->show();
    // The wait matters for the isVisible() checks below: a child of a window that is not shown
    // counts as invisible, so they would pass without proving that the buttons are hidden
    // themselves.
    QVERIFY(QTest::qWaitForWindowExposed(m_form));
    for (const QString& name : {u"Button1"_s, u"Button2"_s}) {
        const auto* button = control<QPushButton>(name);
        QVERIFY(button);
        QCOMPARE(button->geometry(), DesignRect(name));
        QCOMPARE(button->text(), name);
        QVERIFY(!button->isVisible());
        QCOMPARE(button->focusPolicy(), Qt::NoFocus);
    }
}

void MainFormTest::tabOrder() {
    QVERIFY(started());
    m_form->show();
    // QApplication::focusWidget() is null while no window of the application is active, so the
    // form must be active before the loop uses it.
    QApplication::setActiveWindow(m_form);
    QVERIFY(QTest::qWaitForWindowActive(m_form));
    control<QWidget>(u"comboFromCurrency"_s)->setFocus();
    // Starts with the stop after comboFromCurrency and ends on that box again, so the fourth Tab
    // also proves the wrap-around. The read-only result box is still a stop.
    const QStringList cycle{u"comboIntoCurrency"_s, u"ediFromValue"_s, u"ediResultValue"_s,
                            u"comboFromCurrency"_s};
    for (const QString& next : cycle) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTRY_COMPARE(QApplication::focusWidget()->objectName(), next);
    }
}

void MainFormTest::firstFocusFallsOnTheSourceList() {
    QVERIFY(started());
    m_form->show();
    QApplication::setActiveWindow(m_form);
    QVERIFY(QTest::qWaitForWindowActive(m_form));
    // Focus may arrive a little after activation. Waiting for a non-null widget also protects the
    // call through the pointer in the next step.
    QTRY_VERIFY(QApplication::focusWidget());
    QCOMPARE(QApplication::focusWidget()->objectName(), u"comboFromCurrency"_s);
}

void MainFormTest::openListShowsEightRows_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("comboFromCurrency") << u"comboFromCurrency"_s;
    QTest::newRow("comboIntoCurrency") << u"comboIntoCurrency"_s;
}

void MainFormTest::openListShowsEightRows() {
    QFETCH(QString, name);
    QVERIFY(started());
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form));
    auto* combo = control<QComboBox>(name);
    combo->showPopup();
    QAbstractItemView* view = combo->view();
    QTRY_VERIFY(view->isVisible());
    const QRect viewport = view->viewport()->rect();
    int rowsShown = 0;
    for (int row = 0; row < combo->count(); ++row) {
        // visualRect() is in viewport coordinates, and contains() asks for the whole rectangle, so
        // a row cut off at the edge does not count towards the eight.
        if (viewport.contains(view->visualRect(combo->model()->index(row, 0))))
            ++rowsShown;
    }
    QCOMPARE(rowsShown, 8);
    // A plain list that drops below the box, not a menu over it.
    QVERIFY(view->window()->geometry().top() >= combo->mapToGlobal(QPoint(0, 0)).y());
    combo->hidePopup();
}

void MainFormTest::backgroundComesFromSplash() {
    QVERIFY(started());
    const auto* background = control<PictureControl>(u"imaBackGround"_s);
    // Both the size and the pixel format, which has no alpha channel, belong to the picture set
    // during start-up, so the check needs started() first.
    QCOMPARE(background->picture().size(), QSize(800, 600));
    QCOMPARE(background->picture().format(), QImage::Format_RGB888);
}

void MainFormTest::compactShapeBeforeFirstShow() {
    QVERIFY(started());
    QVERIFY(!m_form->isVisible());
    QCOMPARE(m_form->mask(), Shape(u"mask.bmp"_s));
    // Two fixed points back up the comparison above, which would also hold if both regions were
    // empty or both covered the whole window. An empty region fails at the card, a full one at the
    // board.
    QVERIFY(!m_form->mask().contains(QPoint(300, 400))); // the board
    QVERIFY(m_form->mask().contains(QPoint(300, 100)));  // the card
}

void MainFormTest::arrowPressChangesShapeReleaseSwapsArrows_data() {
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::newRow("left") << Qt::LeftButton;
    QTest::newRow("right") << Qt::RightButton;
}

// Goes through compact, rates and back. The outline must change on the press and the arrows only
// on the release, so both are checked after each half of the click, and both mouse buttons must
// behave alike.
void MainFormTest::arrowPressChangesShapeReleaseSwapsArrows() {
    QFETCH(Qt::MouseButton, button);
    QVERIFY(started());
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form));
    auto* right = control<PictureControl>(u"imaRight"_s);
    auto* left = control<PictureControl>(u"imaLeft"_s);
    const QRegion compact = Shape(u"mask.bmp"_s);
    const QRegion rates = Shape(u"mask_with_rates.bmp"_s);

    // The event is sent to the form, not to the picture, so the form has to find the arrow under
    // the point.
    QTest::mousePress(m_form, button, {}, QPoint(520, 294));
    QCOMPARE(m_form->mask(), rates);
    QVERIFY(right->isVisible());
    QVERIFY(!left->isVisible());
    QTest::mouseRelease(m_form, button, {}, QPoint(520, 294));
    QCOMPARE(m_form->mask(), rates);
    QVERIFY(!right->isVisible());
    QVERIFY(left->isVisible());

    // imaLeft lies two pixels left of where imaRight was.
    QTest::mousePress(m_form, button, {}, QPoint(486, 294));
    QCOMPARE(m_form->mask(), compact);
    QVERIFY(left->isVisible());
    QTest::mouseRelease(m_form, button, {}, QPoint(486, 294));
    QCOMPARE(m_form->mask(), compact);
    QVERIFY(right->isVisible());
    QVERIFY(!left->isVisible());
}

void MainFormTest::expandingTwiceKeepsOutline() {
    QVERIFY(started());
    QTest::mouseClick(m_form, Qt::LeftButton, {}, QPoint(500, 294));
    const QRegion expanded = m_form->mask();
    QCOMPARE(expanded, Shape(u"mask_with_rates.bmp"_s));
    // Applies the rates outline a second time. The mask must equal the one saved after the click,
    // and the arrows must not swap back.
    m_form->ApplyRatesShape();
    QCOMPARE(m_form->mask(), expanded);
    QVERIFY(control<PictureControl>(u"imaLeft"_s)->isVisible());
    QVERIFY(!control<PictureControl>(u"imaRight"_s)->isVisible());
}

void MainFormTest::arrowsShowHandCursor() {
    QCOMPARE(control<PictureControl>(u"imaRight"_s)->cursor(), Qt::PointingHandCursor);
    QCOMPARE(control<PictureControl>(u"imaLeft"_s)->cursor(), Qt::PointingHandCursor);
    // The contrast case: the hand cursor belongs to the two arrows and is not simply given to all
    // pictures.
    QCOMPARE(control<PictureControl>(u"imaBackGround"_s)->cursor(), Qt::ArrowCursor);
}

// The class has Q_OBJECT and is defined in a source file, not a header, so its moc output has to
// be included after it for the meta-object to be linked.
QTEST_MAIN(MainFormTest)
#include "MainFormTest.moc"
