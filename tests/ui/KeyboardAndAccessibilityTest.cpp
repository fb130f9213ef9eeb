// The window without a pointer: its keys, and what assistive technology
// sees and can do through Qt's accessibility interfaces. Runs on an X
// server with an accessibility bus (run-with-atspi): only an active bridge
// delivers the change announcements.

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include "tests/ui/support/FormHarness.h"
#include "tests/ui/support/PinnedLocale.h"
#include "ui/LabelControl.h"
#include "ui/PictureControl.h"
#include "ui/WindowShape.h"

using namespace Qt::Literals::StringLiterals;
using namespace ui;

// Numbers are spelt with "." here.
[[maybe_unused]] static const bool kLocalePinned = uitest::PinLocale("C.UTF-8");

namespace {

using uitest::FormHarness;

// The ask is derived as bid plus 0.0003, so a bid of 1.25 gives 1.2503 and 110 gives 110.0003. The
// board rows expected in boardTable() rest on this offset.
quotes::mnQuote Quote(const char* id, double bid) {
    return {id, bid, bid + 0.0003, 0, 0, 0};
}

// Builds the expected region from a bitmap in the resources, so that a test can compare the
// window's whole mask with it and not just its size.
QRegion Shape(const QString& mask) {
    return WindowShape::RegionFromMask(QImage(u":/pictures/"_s + mask));
}

// Every accessibility event of the run, by kind, with its object.
QList<QPair<QAccessible::Event, QObject*>> g_events;

// Qt's event object is only good during the call, so its kind and object pointer are copied out.
// The pointer is not owned: it means something only while the form of the current test lives.
void RecordEvent(QAccessibleEvent* event) {
    g_events.append({event->type(), event->object()});
}

// Looks at direct children only and returns the first match, or nullptr. The state is not
// considered, so a button marked invisible is found too. The role has to match as well as the
// name, because an edit box carries the same name as the label beside it.
QAccessibleInterface* ChildNamed(QAccessibleInterface* parent, QAccessible::Role role,
                                 const QString& name) {
    for (int i = 0; i < parent->childCount(); ++i) {
        QAccessibleInterface* child = parent->child(i);
        if (child && child->role() == role && child->text(QAccessible::Name) == name)
            return child;
    }
    return nullptr;
}

} // namespace

// Qt Test runs init() and cleanup() around each test function and each data row, so every row gets
// its own window and quote server state. A typical test calls start(), then acts by key or by
// accessibility interface, then compares request counts and texts.
class KeyboardAndAccessibilityTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void keys_data();
    void keys();
    void ratesBoardKeyTogglesTheShape();
    void returnInTheAmountConverts();
    void accessibleTree();
    void buttonsDescribeTheirKeys_data();
    void buttonsDescribeTheirKeys();
    void buttonsPressedThroughAccessibility_data();
    void buttonsPressedThroughAccessibility();
    void boardTable();
    void listsAndBoxesNamedByTheirLabels_data();
    void listsAndBoxesNamedByTheirLabels();
    void boardShownOnlyByTheRatesShape();
    void changesAreAnnounced();

private:
    // Kept out of the slots, or Qt Test would run it as a test of its own.
    void start();
    TmainFormCurrencyConverter& form() { return m_harness->form(); }
    // The interface belongs to Qt's accessibility cache; callers must not delete it.
    QAccessibleInterface* root() { return QAccessible::queryAccessibleInterface(&form()); }

    // Holds a harness from init() to cleanup(); form() and root() may be used only between the
    // two.
    std::unique_ptr<FormHarness> m_harness;
};

// The handler is process-wide, so it is installed once, before the first window is built.
void KeyboardAndAccessibilityTest::initTestCase() {
    QAccessible::installUpdateHandler(RecordEvent);
}

void KeyboardAndAccessibilityTest::init() {
    m_harness = std::make_unique<FormHarness>();
    // Cleared after the harness is built, so events raised by its construction are dropped. Those
    // of start() are still recorded, which is why tests that look at events clear the list again.
    g_events.clear();
}

// Runs after a failed test as well, so a window left by one row cannot disturb the next.
void KeyboardAndAccessibilityTest::cleanup() {
    m_harness.reset();
}

// Brings the window to the state the tests count from: four requests made, three in the harness's
// start and one as the window shows, with EUR to USD selected and an amount of 2.
void KeyboardAndAccessibilityTest::start() {
    // Has to come before the harness starts, since starting already requests quotes.
    m_harness->setAnswer({Quote("EURUSD", 1.25), Quote("USDJPY", 110)});
    QVERIFY(m_harness->start());
    // With the refresh timer left running, a tick could add a request in the middle of a test and
    // break the exact counts.
    form().findChild<QTimer*>(u"Tick"_s)->stop();
    form().show();
    // No window manager activates it on the test's X server.
    form().activateWindow();
    // Shortcuts only work in the active window, so no key may be sent before this.
    QVERIFY(QTest::qWaitForWindowActive(&form()));
    m_harness->control<QLineEdit>(u"ediFromValue"_s)->setText(u"2"_s);
}

void KeyboardAndAccessibilityTest::keys_data() {
    QTest::addColumn<QKeySequence>("keys");
    // Requests made by the key itself, on top of the four from start().
    QTest::addColumn<int>("requests");
    QTest::addColumn<QString>("result");
    QTest::addColumn<bool>("ends");
    // After the swap the rate is 1 / 1.25 = 0.8 EUR for a dollar, and 2 * 0.8 = 1.6. The swap
    // makes three requests, a plain conversion one.
    QTest::newRow("Alt+S swaps") << QKeySequence(Qt::ALT | Qt::Key_S) << 3 << u"1.6"_s << false;
    QTest::newRow("Alt+C converts") << QKeySequence(Qt::ALT | Qt::Key_C) << 1 << u"2.5"_s << false;
    // Nothing is converted, so the result box still holds its initial 0.
    QTest::newRow("Ctrl+Q quits") << QKeySequence(Qt::CTRL | Qt::Key_Q) << 0 << u"0"_s << true;
    QTest::newRow("F1 outside help mode") << QKeySequence(Qt::Key_F1) << 0 << u"0"_s << false;
}

void KeyboardAndAccessibilityTest::keys() {
    QFETCH(QKeySequence, keys);
    QFETCH(int, requests);
    QFETCH(QString, result);
    QFETCH(bool, ends);
    start();
    // From the amount box: its key filter does not take the shortcuts.
    auto* amount = m_harness->control<QLineEdit>(u"ediFromValue"_s);
    amount->setFocus();
    QTest::keySequence(&form(), keys);
    QCOMPARE(m_harness->requestCount(), std::size_t(4 + requests));
    QCOMPARE(m_harness->control<QLineEdit>(u"ediResultValue"_s)->text(), result);
    QCOMPARE(form().TerminateRequested(), ends);
    // A shortcut's letter must not end up in the amount, nor may the swap change it.
    QCOMPARE(amount->text(), u"2"_s);
}

// Presses the same key twice and checks the way there and back: the mask changes, and with it
// which of the two pictures is visible.
void KeyboardAndAccessibilityTest::ratesBoardKeyTogglesTheShape() {
    start();
    auto* right = m_harness->control<PictureControl>(u"imaRight"_s);
    auto* left = m_harness->control<PictureControl>(u"imaLeft"_s);
    QTest::keySequence(&form(), QKeySequence(Qt::ALT | Qt::Key_R));
    QCOMPARE(form().mask(), Shape(u"mask_with_rates.bmp"_s));
    QVERIFY(!right->isVisible());
    QVERIFY(left->isVisible());
    QTest::keySequence(&form(), QKeySequence(Qt::ALT | Qt::Key_R));
    QCOMPARE(form().mask(), Shape(u"mask.bmp"_s));
    QVERIFY(right->isVisible());
    QVERIFY(!left->isVisible());
}

void KeyboardAndAccessibilityTest::returnInTheAmountConverts() {
    start();
    auto* amount = m_harness->control<QLineEdit>(u"ediFromValue"_s);
    amount->setFocus();
    // Sent to the amount box and not to the form, because Return converts only from there.
    QTest::keyClick(amount, Qt::Key_Return);
    // Four requests from start() and one for the conversion; 2 * 1.25 gives the 2.5 below.
    QCOMPARE(m_harness->requestCount(), std::size_t{5});
    QCOMPARE(m_harness->control<QLineEdit>(u"ediResultValue"_s)->text(), u"2.5"_s);
    QCOMPARE(amount->text(), u"2"_s);
}

// Walks the window's direct children once and sorts them by role into lists, which are then
// compared whole. A missing, extra or wrongly typed child therefore fails the test.
void KeyboardAndAccessibilityTest::accessibleTree() {
    start();
    QAccessibleInterface* window = root();
    QVERIFY(window);
    QStringList buttons;
    QStringList texts;
    QStringList widgets;
    int tables = 0;
    for (int i = 0; i < window->childCount(); ++i) {
        QAccessibleInterface* child = window->child(i);
        QVERIFY(child);
        // Index and child must agree in both directions, since assistive technology navigates by
        // either.
        QCOMPARE(window->indexOfChild(child), i);
        QCOMPARE(child->parent()->object(), &form());
        switch (child->role()) {
        case QAccessible::Button:
            buttons << child->text(QAccessible::Name);
            break;
        case QAccessible::StaticText:
            texts << child->text(QAccessible::Name);
            break;
        case QAccessible::Table:
            ++tables;
            break;
        // Whatever has no role of its own above lands here, so an unexpected child shows up by its
        // object name in the comparison.
        default:
            widgets << child->object()->objectName();
        }
    }
    // Only the buttons are sorted: their order is left open, while texts and widgets are compared
    // in tree order.
    buttons.sort();
    QCOMPARE(buttons,
             (QStringList{u"Convert"_s, u"Hide rates"_s, u"Quit"_s, u"Show rates"_s, u"Swap"_s}));
    QCOMPARE(texts, (QStringList{u"1 EUR = 1.25 USD"_s, u"To be converted :"_s, u"Converted :"_s,
                                 u"Result :"_s, u"Amount :"_s}));
    // The hidden push buttons that only lend their rectangles are not there.
    QCOMPARE(widgets, (QStringList{u"comboFromCurrency"_s, u"comboIntoCurrency"_s,
                                   u"ediFromValue"_s, u"ediResultValue"_s}));
    QCOMPARE(tables, 1);

    QAccessibleInterface* hide = ChildNamed(window, QAccessible::Button, u"Hide rates"_s);
    // The button for the other shape stays in the tree and is told apart by its state alone.
    QVERIFY(hide->state().invisible);
    QAccessibleInterface* convert = ChildNamed(window, QAccessible::Button, u"Convert"_s);
    QVERIFY(!convert->state().invisible);
    // Interfaces give screen coordinates, so the form's own position has to be mapped. The centre
    // tested next is (471, 244) within the form.
    QCOMPARE(convert->rect(), QRect(form().mapToGlobal(QPoint(417, 227)), QSize(109, 36)));
    QCOMPARE(window->childAt(convert->rect().center().x(), convert->rect().center().y()), convert);
}

void KeyboardAndAccessibilityTest::buttonsDescribeTheirKeys_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("description");
    QTest::newRow("Swap") << u"Swap"_s << u"Alt+S"_s;
    QTest::newRow("Convert") << u"Convert"_s << u"Alt+C, or Return in the amount"_s;
    QTest::newRow("Quit") << u"Quit"_s << u"Ctrl+Q"_s;
    QTest::newRow("Show rates") << u"Show rates"_s << u"Alt+R"_s;
    // Both rates buttons name the same key, because Alt+R toggles between the shapes.
    QTest::newRow("Hide rates") << u"Hide rates"_s << u"Alt+R"_s;
}

// The pictures carry no hints but the closer's: the keys are told here.
void KeyboardAndAccessibilityTest::buttonsDescribeTheirKeys() {
    QFETCH(QString, button);
    QFETCH(QString, description);
    start();
    QAccessibleInterface* target = ChildNamed(root(), QAccessible::Button, button);
    QVERIFY(target);
    QCOMPARE(target->text(QAccessible::Description), description);
}

void KeyboardAndAccessibilityTest::buttonsPressedThroughAccessibility_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("requests");
    QTest::addColumn<QString>("result");
    // The numbers match those of Alt+C and Alt+S in keys_data(): a press through the interface
    // must do the same work as the key.
    QTest::newRow("Convert") << u"Convert"_s << 1 << u"2.5"_s;
    QTest::newRow("Swap") << u"Swap"_s << 3 << u"1.6"_s;
}

void KeyboardAndAccessibilityTest::buttonsPressedThroughAccessibility() {
    QFETCH(QString, button);
    QFETCH(int, requests);
    QFETCH(QString, result);
    start();
    QAccessibleInterface* target = ChildNamed(root(), QAccessible::Button, button);
    QVERIFY(target);
    QAccessibleActionInterface* actions = target->actionInterface();
    QVERIFY(actions);
    QCOMPARE(actions->actionNames(), QStringList{QAccessibleActionInterface::pressAction()});
    actions->doAction(QAccessibleActionInterface::pressAction());
    // Compared straight after doAction() with no event processing between, so the press has to
    // finish its requests before it returns.
    QCOMPARE(m_harness->requestCount(), std::size_t(4 + requests));
    QCOMPARE(m_harness->control<QLineEdit>(u"ediResultValue"_s)->text(), result);

    QAccessibleInterface* showRates = ChildNamed(root(), QAccessible::Button, u"Show rates"_s);
    showRates->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(form().mask(), Shape(u"mask_with_rates.bmp"_s));
}

void KeyboardAndAccessibilityTest::boardTable() {
    start();
    QAccessibleInterface* table = nullptr;
    for (int i = 0; i < root()->childCount(); ++i) {
        if (root()->child(i)->role() == QAccessible::Table)
            table = root()->child(i);
    }
    QVERIFY(table);
    QCOMPARE(table->text(QAccessible::Name), u"Rates board"_s);
    QAccessibleTableInterface* grid = table->tableInterface();
    QVERIFY(grid);
    // The grid has its full size whatever the answer holds; here two quotes fill two rows and the
    // others read as empty.
    QCOMPARE(grid->rowCount(), 28);
    QCOMPARE(grid->columnCount(), 4);
    QCOMPARE(grid->columnDescription(1), u"Bid"_s);
    const auto row = [&](int r) {
        QStringList cells;
        for (int c = 0; c < 4; ++c)
            cells << grid->cellAt(r, c)->text(QAccessible::Name);
        return cells;
    };
    // The change is 0 because start() receives the same bid in each of its requests.
    QCOMPARE(row(0), (QStringList{u"EURUSD"_s, u"1.25"_s, u"1.2503"_s, u"0"_s}));
    QCOMPARE(row(1), (QStringList{u"USDJPY"_s, u"110"_s, u"110.0003"_s, u"0"_s}));
    QCOMPARE(row(27), (QStringList{{}, {}, {}, {}}));
    QAccessibleInterface* cell = grid->cellAt(14, 2); // row 15: the right block's first
    QCOMPARE(cell->role(), QAccessible::Cell);
    QCOMPARE(cell->tableCellInterface()->rowIndex(), 14);
    QCOMPARE(cell->tableCellInterface()->columnIndex(), 2);
    QCOMPARE(cell->parent(), table);
    // Cells are the table's children in row order, four to a row: row 14, column 2 is child 14 * 4
    // + 2 = 58.
    QCOMPARE(table->indexOfChild(cell), 14 * 4 + 2);
    QCOMPARE(cell->rect().topLeft(), form().mapToGlobal(QPoint(585, 309)));
}

void KeyboardAndAccessibilityTest::listsAndBoxesNamedByTheirLabels_data() {
    QTest::addColumn<QString>("widget");
    // Object name of the label control whose text the widget must take as its name.
    QTest::addColumn<QString>("label");
    QTest::addColumn<QAccessible::Role>("role");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("description");
    QTest::newRow("from list") << u"comboFromCurrency"_s << u"Label2"_s << QAccessible::ComboBox
                               << u"EUR"_s << QString();
    QTest::newRow("into list") << u"comboIntoCurrency"_s << u"Label3"_s << QAccessible::ComboBox
                               << u"USD"_s << QString();
    QTest::newRow("amount") << u"ediFromValue"_s << u"Label5"_s << QAccessible::EditableText
                            << u"2"_s << u"Return converts"_s;
    QTest::newRow("result") << u"ediResultValue"_s << u"Label4"_s << QAccessible::EditableText
                            << u"0"_s << QString();
}

// Each list and box is named by the label beside it, with the current code
// or the amount as its value, and each is related to its label both ways;
// the label is the one in the window's tree, where the painted one lies.
void KeyboardAndAccessibilityTest::listsAndBoxesNamedByTheirLabels() {
    QFETCH(QString, widget);
    QFETCH(QString, label);
    QFETCH(QAccessible::Role, role);
    QFETCH(QString, value);
    QFETCH(QString, description);
    start();
    // The painted control supplies the expected text and place, so the test holds whatever the
    // label's wording.
    auto* painted = m_harness->control<LabelControl>(label);
    QVERIFY(painted);
    QAccessibleInterface* box =
        QAccessible::queryAccessibleInterface(form().findChild<QWidget*>(widget));
    QVERIFY(box);
    QCOMPARE(box->role(), role);
    QCOMPARE(box->text(QAccessible::Name), painted->text());
    QCOMPARE(box->text(QAccessible::Value), value);
    QCOMPARE(box->text(QAccessible::Description), description);

    const auto labels = box->relations(QAccessible::Label);
    QCOMPARE(labels.size(), 1);
    // A relation is a pair; its first member is the interface at the other end.
    QAccessibleInterface* labelling = labels.front().first;
    QCOMPARE(labelling->role(), QAccessible::StaticText);
    QCOMPARE(labelling->text(QAccessible::Name), painted->text());
    QCOMPARE(labelling->rect(),
             QRect(form().mapToGlobal(painted->geometry().topLeft()), painted->geometry().size()));
    QVERIFY(!labelling->state().invisible);
    QVERIFY(root()->indexOfChild(labelling) >= 0);
    QCOMPARE(labelling->parent()->object(), &form());
    const auto labelled = labelling->relations(QAccessible::Labelled);
    QCOMPARE(labelled.size(), 1);
    QCOMPARE(labelled.front().first->object(), box->object());
    // A screen reader's review at the label's place finds it, not a copy.
    const QPoint centre = labelling->rect().center();
    // Compares the interface pointers themselves, so a second interface with equal text and
    // rectangle would fail.
    QCOMPARE(root()->childAt(centre.x(), centre.y()), labelling);
}

void KeyboardAndAccessibilityTest::boardShownOnlyByTheRatesShape() {
    start();
    QAccessibleInterface* table = nullptr;
    for (int i = 0; i < root()->childCount(); ++i) {
        if (root()->child(i)->role() == QAccessible::Table)
            table = root()->child(i);
    }
    QVERIFY(table);
    // One cell stands for the board's contents: it must follow the table when the shape changes.
    // The rate sentence below is the counterexample that stays visible in both shapes.
    QAccessibleInterface* cell = table->tableInterface()->cellAt(0, 1);
    QAccessibleInterface* sentence =
        ChildNamed(root(), QAccessible::StaticText, u"1 EUR = 1.25 USD"_s);
    QVERIFY(sentence);
    // Something cut away may be flagged either way, so both flags must be clear for it to count as
    // seen.
    const auto seen = [](QAccessibleInterface* face) {
        return !face->state().invisible && !face->state().offscreen;
    };
    const auto announced = [](QAccessible::Event type, QObject* object) {
        return g_events.contains(qMakePair(type, object));
    };
    // The compact shape cuts the board away.
    QVERIFY(!seen(table));
    QVERIFY(!seen(cell));
    QVERIFY(seen(sentence));

    // Cleared before each key press, so the announcements checked afterwards come from that press
    // alone.
    g_events.clear();
    QTest::keySequence(&form(), QKeySequence(Qt::ALT | Qt::Key_R));
    QVERIFY(seen(table));
    QVERIFY(seen(cell));
    QVERIFY(announced(QAccessible::ObjectShow, table->object()));
    QVERIFY(announced(QAccessible::ObjectShow, cell->object()));
    // The sentence was visible before, so announcing it as newly shown would be wrong.
    QVERIFY(!announced(QAccessible::ObjectShow, sentence->object()));

    g_events.clear();
    QTest::keySequence(&form(), QKeySequence(Qt::ALT | Qt::Key_R));
    QVERIFY(!seen(table));
    QVERIFY(!seen(cell));
    QVERIFY(seen(sentence));
    QVERIFY(announced(QAccessible::ObjectHide, table->object()));
    QVERIFY(announced(QAccessible::ObjectHide, cell->object()));
}

void KeyboardAndAccessibilityTest::changesAreAnnounced() {
    start();
    // Checked first, so that a missing accessibility bus fails here and not as a puzzling empty
    // list further down.
    QVERIFY(QAccessible::isActive());
    g_events.clear();
    // Only EURUSD moves, from 1.25 to 1.5: bid, ask and sentence change, and the change cell goes
    // from 0 to 1.25 - 1.5 = -0.25. USDJPY repeats its bid and must stay silent.
    m_harness->setAnswer({Quote("EURUSD", 1.5), Quote("USDJPY", 110)});
    // The timer is stopped, so its timeout signal is raised by hand.
    QMetaObject::invokeMethod(form().findChild<QTimer*>(u"Tick"_s), "timeout");
    // The window takes its ticks queued.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    QList<QString> renamed;
    for (const auto& [type, object] : g_events) {
        if (type == QAccessible::NameChanged)
            renamed << object->objectName();
    }
    // The order of the announcements is left open, but duplicates stay in the list, so a text
    // announced twice fails the comparison.
    renamed.sort();
    // The sentence and the bid, ask and change of the first row; nothing
    // that kept its text.
    QCOMPARE(renamed, (QStringList{u"ask1"_s, u"bid1"_s, u"ch1"_s, u"labRate"_s}));
}

// Supplies main() with a QApplication. The moc file is included below because the Q_OBJECT class
// is defined in this source file and not in a header.
QTEST_MAIN(KeyboardAndAccessibilityTest)
#include "KeyboardAndAccessibilityTest.moc"
