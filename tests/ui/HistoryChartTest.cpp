// The history chart through the real window on an X server: opened by
// Alt+H and by a click on the rate sentence, against a gateway stand-in
// whose /history answers figures of its own; what it draws, what assistive
// technology reads, and what it says when there is no history to draw.

#include "ui/HistoryChart.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QComboBox>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include "numbers/NumberText.h"
#include "tests/support/HistoryStandIn.h"
#include "tests/ui/support/FormHarness.h"
#include "tests/ui/support/PinnedLocale.h"
#include "ui/LabelControl.h"

using namespace Qt::Literals::StringLiterals;
using namespace ui;
using testsupport::HistoryStandIn;

// Numbers are spelt with "." here.
[[maybe_unused]] static const bool kLocalePinned = uitest::PinLocale("C.UTF-8");

namespace {

// Indexes of the selectors' list (AUD CAD CHF EUR GBP HKD JPY ... USD ...).
constexpr int kEur = 3;
// The indexes count from 0: AUD 0, CAD 1, CHF 2, EUR 3. The same numbers go into the settings as
// curfrom and curto and into the combo boxes, so a currency added to the list ahead of one of
// these shifts it.
constexpr int kJpy = 6;
constexpr int kUsd = 14;
// An answer comes from another thread: wait for it, however loaded the
// machine, rather than for a time.
constexpr int kAnswerWaitMs = 60000;
// The chart's line, in the card's gold.
constexpr QRgb kLine = 0xE0B458;
// Spelt without alpha, so a pixel must have its alpha byte masked off before it is compared with
// this.
constexpr QRgb kTitleBand = 0x003060;

// Looks at direct children only and gives the first match, or null when there is none; tests rely
// on the null to show that a table is absent. The parent itself must not be null.
QAccessibleInterface* ChildOfRole(QAccessibleInterface* parent, QAccessible::Role role) {
    for (int i = 0; i < parent->childCount(); ++i) {
        QAccessibleInterface* child = parent->child(i);
        if (child && child->role() == role)
            return child;
    }
    return nullptr;
}

QString Iso(std::chrono::sys_days date) {
    return QString::fromStdString(rates::DateText(date));
}

// Each channel may be off by up to 11 either way: red, 224 in the line's colour, passes from 213
// to 235. That admits slightly blended pixels of the line but not its faint edges.
bool IsLineColour(QRgb pixel) {
    const QColor c(pixel);
    const QColor line(kLine);
    return std::abs(c.red() - line.red()) < 12 && std::abs(c.green() - line.green()) < 12 &&
           std::abs(c.blue() - line.blue()) < 12;
}

// Columns of the plot with a pixel of the line's colour in them.
int ColumnsWithTheLine(const QImage& picture, const QRect& plot) {
    // The plot's coordinates index the picture's pixels directly, which holds while the picture
    // has one pixel per logical pixel. QRect::right() and bottom() are the last column and row
    // inside, hence the <= in both loops.
    int columns = 0;
    for (int x = plot.left(); x <= plot.right(); ++x) {
        for (int y = plot.top(); y <= plot.bottom(); ++y) {
            if (IsLineColour(picture.pixel(x, y))) {
                ++columns;
                // One pixel is enough: a steep stretch of the line must not count its column
                // twice.
                break;
            }
        }
    }
    return columns;
}

} // namespace

class HistoryChartTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void nothingIsAskedAtStart();
    void altHOpensTheChartOfTheSelectedPair();
    void aClickOnTheRateSentenceOpensIt();
    void valuesAreATableForAssistiveTechnology();
    void followsANewSelection();
    void escapeClosesAndReopeningAsksAgain();
    void itsPictureIsALineOverTheDays();
    void thePointerReadsOutItsDay();
    void spansAreCutFromOneAnswer();
    void saysWhyThereIsNoChart_data();
    void saysWhyThereIsNoChart();

private:
    void start(int from = kEur, int into = kUsd);
    HistoryChart* openWithKeys();
    // Null until the chart is first opened. Closing hides the chart without deleting it, so
    // afterwards this still finds the same object.
    HistoryChart* chart() { return form().findChild<HistoryChart*>(); }
    void awaitAnswer(HistoryChart* chart);
    TmainFormCurrencyConverter& form() { return m_harness->form(); }
    // The stand-in's figures of the pair for the last `days` days.
    static std::vector<rates::HistoryDay> Expected(const std::string& pair, int days);

    std::unique_ptr<uitest::FormHarness> m_harness;
    std::unique_ptr<HistoryStandIn> m_standIn;
};

void HistoryChartTest::init() {
    m_harness = std::make_unique<uitest::FormHarness>();
    m_standIn = std::make_unique<HistoryStandIn>(m_harness->server().port());
    // The window's endpoint is the stand-in, which passes its calls on.
    qputenv("CURRENCY_CONVERTER_ENDPOINT", QByteArray::fromStdString(m_standIn->endpointUrl()));
}

void HistoryChartTest::cleanup() {
    m_harness.reset();
    m_standIn.reset();
}

void HistoryChartTest::start(int from, int into) {
    // The selection must be in the settings before the harness starts the window. The defaults
    // write curfrom=3 and curto=14, which the chart shows as EUR/USD.
    m_harness->writeSettings(u"[General]\ncurfrom=%1\ncurto=%2\n"_s.arg(from).arg(into).toUtf8());
    QVERIFY(m_harness->start());
    // Keeps what the timer drives from running in the middle of a test that counts requests.
    form().findChild<QTimer*>(u"Tick"_s)->stop();
    form().show();
    // No window manager activates it on the test's X server.
    form().activateWindow();
    // Alt+H is a shortcut of the form and reaches it only while its window is active.
    QVERIFY(QTest::qWaitForWindowActive(&form()));
}

// The checks sit in this void function because QVERIFY leaves with a bare return, which
// openWithKeys(), returning a pointer, could not compile.
void HistoryChartTest::awaitAnswer(HistoryChart* shown) {
    QVERIFY(shown);
    // The spy records signals from its construction on. If the answer is already in, waiting for
    // another would run the full 60 seconds and fail, so the chart's state is asked first.
    if (!shown->waiting())
        return;
    QSignalSpy answered(shown, &HistoryChart::answered);
    QVERIFY(answered.wait(kAnswerWaitMs));
}

// Needs the form to be the active window, so a test that has closed the chart activates the form
// again before calling this. The result is null if the keys opened nothing.
HistoryChart* HistoryChartTest::openWithKeys() {
    QTest::keySequence(&form(), QKeySequence(Qt::ALT | Qt::Key_H));
    HistoryChart* shown = chart();
    awaitAnswer(shown);
    return shown;
}

std::vector<rates::HistoryDay> HistoryChartTest::Expected(const std::string& pair, int days) {
    return rates::ParseHistory(HistoryStandIn::Lines(pair, days, HistoryStandIn::Today()), 366);
}

void HistoryChartTest::nothingIsAskedAtStart() {
    start();
    const std::size_t startRequests = m_standIn->passedOn().size();
    // The window's own calls at start. The test of Alt+H expects the same four after the chart has
    // opened, so a new call at start changes both numbers.
    QCOMPARE(startRequests, std::size_t(4));
    // Calls to /history are recorded apart from those passed on to the harness's server.
    QVERIFY(m_standIn->historyRequests().empty());
    // Nothing of the chart is made before it opens.
    QVERIFY(!chart());
}

void HistoryChartTest::altHOpensTheChartOfTheSelectedPair() {
    start();
    HistoryChart* shown = openWithKeys();
    QVERIFY(shown);
    QVERIFY(shown->isVisible());
    QVERIFY(shown->isWindow());
    QCOMPARE(shown->windowTitle(), u"EUR/USD, last 90 days"_s);
    // A whole year is asked for although 90 days are shown: the shorter spans are cut from this
    // answer without another request.
    QCOMPARE(m_standIn->historyRequests(),
             std::vector<std::string>{"/history?pair=EURUSD&days=365"});
    QCOMPARE(shown->message(), QString());
    const std::vector<rates::HistoryDay> expected = Expected("EURUSD", 90);
    // Two empty lists would compare equal below, so the expected one must first be shown to hold a
    // fair number of days.
    QVERIFY(expected.size() > 60);
    QVERIFY(std::ranges::equal(shown->shownDays(), expected));
    // The window's own calls went on as before: the chart asked no quote.
    QCOMPARE(m_standIn->passedOn().size(), std::size_t(4));
}

void HistoryChartTest::aClickOnTheRateSentenceOpensIt() {
    start(kEur, kJpy);
    const LabelControl* sentence = m_harness->control<LabelControl>(u"labRate"_s);
    const QPoint before = form().pos();
    // The events go to the form, at the label's centre in the form's coordinates, so the form must
    // find the label under the pointer itself.
    QTest::mouseMove(&form(), sentence->geometry().center());
    QTest::mouseClick(&form(), Qt::LeftButton, {}, sentence->geometry().center());
    HistoryChart* shown = chart();
    awaitAnswer(shown);
    QCOMPARE(shown->windowTitle(), u"EUR/JPY, last 90 days"_s);
    QCOMPARE(m_standIn->historyRequests(),
             std::vector<std::string>{"/history?pair=EURJPY&days=365"});
    // The press stayed the label's: the window did not move.
    QCOMPARE(form().pos(), before);
}

void HistoryChartTest::valuesAreATableForAssistiveTechnology() {
    start();
    HistoryChart* shown = openWithKeys();
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(shown);
    QVERIFY(window);
    QCOMPARE(window->text(QAccessible::Name), u"EUR/USD, last 90 days"_s);
    QAccessibleInterface* table = ChildOfRole(window, QAccessible::Table);
    QVERIFY(table);
    QAccessibleTableInterface* cells = table->tableInterface();
    QVERIFY(cells);
    const std::vector<rates::HistoryDay> expected = Expected("EURUSD", 90);
    QCOMPARE(cells->rowCount(), static_cast<int>(expected.size()));
    QCOMPARE(cells->columnCount(), 2);
    QCOMPARE(cells->columnDescription(0), u"Date"_s);
    QCOMPARE(cells->columnDescription(1), u"Rate"_s);
    // The first, middle and last rows stand for the whole table: with 64 days these are rows 0, 32
    // and 63.
    for (const int row :
         {0, static_cast<int>(expected.size()) / 2, static_cast<int>(expected.size()) - 1}) {
        const rates::HistoryDay& day = expected[static_cast<std::size_t>(row)];
        QCOMPARE(cells->cellAt(row, 0)->text(QAccessible::Name), Iso(day.date));
        QCOMPARE(cells->cellAt(row, 1)->text(QAccessible::Name),
                 QString::fromStdString(numbers::NumberToText(day.rate, '.')));
        QVERIFY(!cells->cellAt(row, 1)->state().invisible);
    }
    const auto summary = rates::Summarize(expected);
    QAccessibleInterface* text = ChildOfRole(window, QAccessible::StaticText);
    QVERIFY(text);
    const QString said = text->text(QAccessible::Name);
    // Name, rate and date are sought as one phrase, so a right rate beside the wrong date fails.
    // The order of the four phrases and the words between them are left open.
    for (const auto& [name, day] :
         {std::pair{u"First"_s, summary->first}, std::pair{u"last"_s, summary->last},
          std::pair{u"lowest"_s, summary->lowest}, std::pair{u"highest"_s, summary->highest}}) {
        const QString part = u"%1 %2 on %3"_s.arg(
            name, QString::fromStdString(numbers::NumberToText(day.rate, '.')), Iso(day.date));
        QVERIFY2(said.contains(part), qPrintable(said + u" lacks "_s + part));
    }
    // The spans are a choice of one, the 90 days chosen; the closer a button.
    QStringList spans;
    QString chosen;
    QStringList buttons;
    // Children are taken in their order, so the comparison of the spans below also fixes that they
    // run from shortest to longest.
    for (int i = 0; i < window->childCount(); ++i) {
        QAccessibleInterface* child = window->child(i);
        if (child->role() == QAccessible::RadioButton) {
            spans << child->text(QAccessible::Name);
            if (child->state().checked)
                chosen = child->text(QAccessible::Name);
        } else if (child->role() == QAccessible::Button) {
            buttons << child->text(QAccessible::Name);
        }
    }
    QCOMPARE(spans, (QStringList{u"30 days"_s, u"90 days"_s, u"1 year"_s}));
    QCOMPARE(chosen, u"90 days"_s);
    QCOMPARE(buttons, QStringList{u"Close"_s});
}

void HistoryChartTest::followsANewSelection() {
    start();
    HistoryChart* shown = openWithKeys();
    auto* into = m_harness->control<QComboBox>(u"comboIntoCurrency"_s);
    // Setting the index from code does not emit activated(), which Qt keeps for a choice made by
    // the user, so the signal is emitted by hand.
    into->setCurrentIndex(kJpy);
    Q_EMIT into->activated(kJpy);
    awaitAnswer(shown);
    QCOMPARE(shown->windowTitle(), u"EUR/JPY, last 90 days"_s);
    QCOMPARE(m_standIn->historyRequests(),
             (std::vector<std::string>{"/history?pair=EURUSD&days=365",
                                       "/history?pair=EURJPY&days=365"}));
    QVERIFY(std::ranges::equal(shown->shownDays(), Expected("EURJPY", 90)));
    // Closed, it follows nothing.
    shown->close();
    auto* from = m_harness->control<QComboBox>(u"comboFromCurrency"_s);
    from->setCurrentIndex(kUsd);
    Q_EMIT from->activated(kUsd);
    QCOMPARE(m_standIn->historyRequests().size(), std::size_t(2));
}

void HistoryChartTest::escapeClosesAndReopeningAsksAgain() {
    start();
    HistoryChart* shown = openWithKeys();
    QVERIFY(QTest::qWaitForWindowExposed(shown));
    QTest::keyClick(shown, Qt::Key_Escape);
    QVERIFY(!shown->isVisible());
    form().activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form()));
    // Reopening must show the same chart object again, not make a second one beside it.
    QCOMPARE(openWithKeys(), shown);
    QVERIFY(shown->isVisible());
    // The second opening fetches afresh rather than showing the figures kept from the first.
    QCOMPARE(m_standIn->historyRequests().size(), std::size_t(2));
}

void HistoryChartTest::itsPictureIsALineOverTheDays() {
    start();
    HistoryChart* shown = openWithKeys();
    QVERIFY(QTest::qWaitForWindowExposed(shown));
    const QImage picture = shown->grab().toImage();
    const QRect plot = shown->plotArea();
    // The line runs from the first day of the span to today: nearly every
    // column of the plot holds it.
    QVERIFY2(ColumnsWithTheLine(picture, plot) > plot.width() * 9 / 10,
             qPrintable(QString::number(ColumnsWithTheLine(picture, plot))));
    // It is skinned as the card is: its navy title band.
    QCOMPARE(QColor(picture.pixel(2, 2)).rgb() & 0xFFFFFF, kTitleBand);
    // Where the highest day lies, the line reaches the top of its axis;
    // where the lowest does, the bottom: the figures are drawn, not a band.
    const auto summary = rates::Summarize(shown->shownDays());
    // Counts the rows from top up to, but not including, bottom that hold the line, each once.
    const auto rowsWithTheLine = [&](int top, int bottom) {
        int found = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = plot.left(); x <= plot.right(); ++x)
                if (IsLineColour(picture.pixel(x, y))) {
                    ++found;
                    break;
                }
        return found;
    };
    QVERIFY(summary);
    // With a plot of 300 rows starting at row 40, this searches rows 40 to 139 and the next check
    // rows 239 to 338. A flat line through the middle would fail both.
    QVERIFY(rowsWithTheLine(plot.top(), plot.top() + plot.height() / 3) > 0);
    QVERIFY(rowsWithTheLine(plot.bottom() - plot.height() / 3, plot.bottom()) > 0);
    // Set the variable to a file name to keep the picture for a look by eye; without it nothing is
    // written.
    const QString shot = qEnvironmentVariable("CC_HISTORY_SCREENSHOT");
    if (!shot.isEmpty())
        QVERIFY(picture.save(shot));
}

void HistoryChartTest::thePointerReadsOutItsDay() {
    start();
    HistoryChart* shown = openWithKeys();
    QVERIFY(QTest::qWaitForWindowExposed(shown));
    QCOMPARE(shown->readOut(), QString());
    const QRect plot = shown->plotArea();
    // The right edge is today; the day nearest it is the last one.
    QTest::mouseMove(shown, QPoint(plot.right(), plot.center().y()));
    const rates::HistoryDay last = shown->shownDays().back();
    // Polled, since the pointer's move need not have been handled yet; the key presses further
    // down are checked at once.
    QTRY_VERIFY(
        shown->readOut().endsWith(QString::fromStdString(numbers::NumberToText(last.rate, '.'))));
    // Looking for the year alone leaves the chart free in how it spells day and month.
    const std::chrono::year_month_day ymd(last.date);
    QVERIFY2(shown->readOut().contains(u"%1"_s.arg(static_cast<int>(ymd.year()))),
             qPrintable(shown->readOut()));
    // The keys walk the days: Home is the first.
    QTest::keyClick(shown, Qt::Key_Home);
    const rates::HistoryDay first = shown->shownDays().front();
    QVERIFY(
        shown->readOut().endsWith(QString::fromStdString(numbers::NumberToText(first.rate, '.'))));
    // Relies on Home having just put the read-out on day 0, so one step to the right is day 1.
    QTest::keyClick(shown, Qt::Key_Right);
    QVERIFY(shown->readOut().endsWith(
        QString::fromStdString(numbers::NumberToText(shown->shownDays()[1].rate, '.'))));
}

void HistoryChartTest::spansAreCutFromOneAnswer() {
    // Must precede the opening of the chart, as whether the year is offered depends on the answer
    // fetched then.
    m_standIn->SetKeptDays(365);
    start();
    HistoryChart* shown = openWithKeys();
    const auto buttonNamed = [&](const QString& text) {
        for (QAbstractButton* button : shown->findChildren<QAbstractButton*>())
            if (button->text() == text)
                return button;
        // The cast gives both returns the same type; a plain nullptr would clash with the pointer
        // returned above when the lambda's return type is deduced.
        return static_cast<QAbstractButton*>(nullptr);
    };
    QVERIFY(buttonNamed(u"1 year"_s)->isEnabled());
    QTest::mouseClick(buttonNamed(u"30 days"_s), Qt::LeftButton);
    // Checked without a wait: the new span comes from figures the chart already holds.
    QCOMPARE(shown->windowTitle(), u"EUR/USD, last 30 days"_s);
    QVERIFY(std::ranges::equal(shown->shownDays(), Expected("EURUSD", 30)));
    QTest::mouseClick(buttonNamed(u"1 year"_s), Qt::LeftButton);
    QCOMPARE(shown->windowTitle(), u"EUR/USD, last year"_s);
    QVERIFY(std::ranges::equal(shown->shownDays(), Expected("EURUSD", 365)));
    // More than a span of 90 days could hold, so the year is really there.
    QVERIFY(shown->shownDays().size() > 250);
    QAccessibleInterface* table =
        ChildOfRole(QAccessible::queryAccessibleInterface(shown), QAccessible::Table);
    // The table is queried after the change of span and must have followed it.
    QCOMPARE(table->tableInterface()->rowCount(), static_cast<int>(shown->shownDays().size()));
    // One answer for every span.
    QCOMPARE(m_standIn->historyRequests().size(), std::size_t(1));

    // A service that keeps 90 days offers no year.
    m_standIn->SetKeptDays(90);
    // Leaves the year before closing, so the chart is not on a span that the next, shorter answer
    // cannot fill.
    QTest::mouseClick(buttonNamed(u"90 days"_s), Qt::LeftButton);
    shown->close();
    form().activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form()));
    // The result is not needed: the reopened chart is the object that shown already points to,
    // which buttonNamed searches.
    openWithKeys();
    QVERIFY(!buttonNamed(u"1 year"_s)->isEnabled());
}

void HistoryChartTest::saysWhyThereIsNoChart_data() {
    QTest::addColumn<HistoryStandIn::Answer>("answer");
    // The messages name EUR/USD because the test calls start() with its default selection.
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("detail");
    using Answer = HistoryStandIn::Answer;
    QTest::newRow("a service without a history (404)")
        << Answer::NotFound << u"This service keeps no history of its rates."_s << QString();
    QTest::newRow("no history of the pair")
        << Answer::Empty << u"The service keeps no history of EUR/USD."_s << QString();
    QTest::newRow("a malformed line")
        << Answer::Malformed << u"The history of EUR/USD could not be read."_s
        << u"line 2: not a positive decimal rate"_s;
    // The size limit is part of the expected text, so a change of the limit has to be made here as
    // well.
    QTest::newRow("an over-large answer")
        << Answer::OverLarge << u"The history of EUR/USD could not be fetched."_s
        << u"Response larger than 65536 bytes"_s;
    QTest::newRow("a refused request")
        << Answer::Refused << u"The service refused the history of EUR/USD."_s
        << u"unknown pair EURUSD"_s;
}

void HistoryChartTest::saysWhyThereIsNoChart() {
    QFETCH(HistoryStandIn::Answer, answer);
    QFETCH(QString, message);
    QFETCH(QString, detail);
    // Set before the chart opens, since opening it sends the request this answers.
    m_standIn->SetAnswer(answer);
    start();
    // Failures too end the wait in awaitAnswer(), so the message is in place when this returns.
    HistoryChart* shown = openWithKeys();
    QVERIFY(QTest::qWaitForWindowExposed(shown));
    QCOMPARE(shown->message(), message);
    QVERIFY(shown->shownDays().empty());
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(shown);
    QVERIFY(!ChildOfRole(window, QAccessible::Table));
    const QString said = ChildOfRole(window, QAccessible::StaticText)->text(QAccessible::Name);
    QVERIFY2(said.startsWith(message), qPrintable(said));
    // Rows without a detail pass here, as any text contains an empty one.
    QVERIFY2(said.contains(detail), qPrintable(said));
    // Not a value is drawn.
    QCOMPARE(ColumnsWithTheLine(shown->grab().toImage(), shown->plotArea()), 0);
    // The window goes on: its refresh still runs.
    Q_EMIT m_harness->control<QComboBox>(u"comboIntoCurrency"_s)->activated(kUsd);
    // A failed history must stay the chart's own matter and not ask the program to end.
    QVERIFY(!form().TerminateRequested());
}

// The locale is pinned by a static initialiser, which has run before the main() made here creates
// the application. The moc file is included because the class with Q_OBJECT is defined in a source
// file, not a header.
QTEST_MAIN(HistoryChartTest)
#include "HistoryChartTest.moc"
