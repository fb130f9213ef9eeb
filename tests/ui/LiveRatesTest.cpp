// The window with live rates, driven against a real quote server on
// loopback: start-up, the refresh cycle and its board, the saved selection,
// conversion, swap, the amount's key filter, and what the user sees when the
// server fails or asks for a password.

#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include "BuildSettings.h"
#include "gateway/EcbSource.h"
#include "gateway/QuoteServer.h"
#include "tests/support/ClosedPort.h"
#include "tests/support/RawHttpServer.h"
#include "tests/ui/support/FormHarness.h"
#include "tests/ui/support/ModalResponder.h"
#include "tests/ui/support/PinnedLocale.h"
#include "ui/LabelControl.h"
#include "ui/MessageBoxes.h"

using namespace Qt::Literals::StringLiterals;
using namespace ui;

// Numbers are spelt with "." here.
[[maybe_unused]] static const bool kLocalePinned = uitest::PinLocale("C.UTF-8");

namespace {

using uitest::FormHarness;
using uitest::ModalResponder;

// The title the boxes and the login dialog are compared with. initTestCase gives the application
// the same text as its name.
const QString kTitle = QString::fromUtf16(uitest::kApplicationTitle);
// The whole text of the connection message. The failure tests compare it exactly, so a change of
// its wording, spacing or support address has to be made here too.
const QString kConnectionMessage =
    u"Unable to connect Zorvel server Price list, please contact : "_s +
    QString::fromLatin1(product::kSupportEmail);

// A quote with its three trailing fields at zero. The change column cannot come from these fields:
// the tests expect changes such as 0.0002 from quotes built here.
quotes::mnQuote Quote(const char* id, double bid, double ask) {
    return {id, bid, ask, 0, 0, 0};
}

// Four instruments, enough for direct, inverse and cross rates.
std::vector<quotes::mnQuote> Quotes(double eurUsdBid = 1.2345, double usdJpyBid = 109.87) {
    // With the default bids EUR to USD is direct at 1.2345, USD to EUR is 1 / 1.2345, shown as
    // 0.81, and EUR to JPY goes across USD: 1.2345 * 109.87 = 135.6345. The two parameters let a
    // test move a bid between answers.
    return {Quote("EURUSD", eurUsdBid, 1.2348), Quote("GBPUSD", 1.5, 1.5003),
            Quote("USDJPY", usdJpyBid, 109.9), Quote("USDCHF", 0.9, 0.9003)};
}

// The canned answer with the text of the first bid replaced.
std::string CannedAnswerWithBid(const std::string& bidText) {
    // Works on the text of the answer because a bid such as "1.2x345" cannot be held in a double.
    // The body must contain "1.2345": otherwise find() returns npos and replace() throws
    // std::out_of_range. The ask beside it, 1.2348, does not match.
    std::string body = uitest::CannedAnswer(Quotes());
    const std::string bid = "1.2345";
    body.replace(body.find(bid), bid.size(), bidText);
    return body;
}

// Positions inside the two picture buttons.
constexpr QPoint kSwapButton(470, 202);
// Both button positions are in the form's own coordinates, since ClickButton sends its mouse
// events to the form. They have to follow the layout when a button moves.
constexpr QPoint kConvertButton(470, 245);

// A spot of the background, away from every control.
constexpr QPoint kBackground(330, 30);

// A move onto a picture button, a press and a release, as a user clicks it.
// The pointer comes from the background: a move to where the pointer
// already is would be no move at all.
void ClickButton(QWidget* form, QPoint pos) {
    // The detour makes a second click on the same button start with a real move as well, which
    // conversionErrors needs because it clicks the convert button twice.
    QTest::mouseMove(form, kBackground);
    QTest::mouseMove(form, pos);
    QTest::mousePress(form, Qt::LeftButton, {}, pos);
    QTest::mouseRelease(form, Qt::LeftButton, {}, pos);
}

// The timer is found by its object name. The result is used without a null check, so renaming the
// timer would crash the tests instead of failing a comparison.
QTimer* TickOf(FormHarness& harness) {
    return harness.form().findChild<QTimer*>(u"Tick"_s);
}

// One tick of the form's own timer, without waiting five seconds: its
// timeout, then the queued call it posts to the window.
void FireTick(FormHarness& harness) {
    // The signal is invoked by name because QTimer::timeout is private to QTimer and cannot be
    // emitted from outside. The slot connected to it merely posts a call, so without the next line
    // no refresh would have run when this function returns. Sending just the form's MetaCall
    // events leaves other pending events alone.
    QMetaObject::invokeMethod(TickOf(harness), "timeout");
    QCoreApplication::sendPostedEvents(&harness.form(), QEvent::MetaCall);
}

QString Text(FormHarness& harness, const QString& label) {
    const auto* control = harness.form().findChild<LabelControl*>(label);
    return control ? control->text() : u"<none>"_s;
}

// The cells come in the order pair, bid, ask, change. findChild matches names with case, and the
// pair label of row 3 is spelt with a small p, hence the exception. Rows count from 1; the board
// has 28.
QStringList Row(FormHarness& harness, int row) {
    const QString n = QString::number(row);
    return {Text(harness, row == 3 ? u"labpair3"_s : u"labPair"_s + n), Text(harness, u"bid"_s + n),
            Text(harness, u"ask"_s + n), Text(harness, u"ch"_s + n)};
}

// Starts the form with the canned quotes and shows it; the real timer is
// stopped so that only the test's ticks refresh.
bool StartShown(FormHarness& harness) {
    // Returns false when the start-up failed, with the form still hidden. On success start() has
    // made three requests and showing the form makes the fourth, so tests that use this count from
    // 4: one tick brings 5, a swap brings 7.
    if (!harness.start())
        return false;
    TickOf(harness)->stop();
    harness.form().show();
    return QTest::qWaitForWindowExposed(&harness.form());
}

// How a service fails in a case of the connection message's cause.
enum class Failing {
    Fault,     // the local server's SOAP fault with the payload as its string
    Status,    // the local server's error page with the payload's status
    Raw,       // a server that sends the payload as its whole answer
    Gateway,   // the ECB gateway before it has any rates
    Refused,   // nothing listens
    Malformed, // a 200 answer that is not an envelope
    CutOff,    // the answer breaks off
};

struct CauseCase {
    const char* name;
    Failing failing;
    std::string payload;
    // The informative text the message must show, empty for none.
    QString cause;
    // Also run on a tick of a window that started well.
    bool onTick = false;
};

std::string Repeated(std::string_view piece, int times) {
    std::string text;
    for (int i = 0; i < times; ++i)
        text += piece;
    return text;
}

const std::vector<CauseCase>& CauseCases() {
    static const std::vector<CauseCase> cases = {
        {"gateway without rates", Failing::Gateway, {}, u"No reference rates are available yet"_s},
        {"SOAP fault", Failing::Fault, "Quotes are closed for the weekend",
         u"Quotes are closed for the weekend"_s, true},
        {"HTTP 503", Failing::Status, "503", u"HTTP 503 Service Unavailable"_s, true},
        {"error page at status 500", Failing::Status, "500", u"HTTP 500 Internal Server Error"_s},
        {"fault with controls and bidi overrides", Failing::Fault,
         "Closed\u202E\tuntil\nMonday\u2066 \u0085\u009B2J\x7F \\ end",
         u"Closed\\u202E\\x09until\\x0AMonday\\u2066 \\u0085\\u009B2J\\x7F \\\\ end"_s, true},
        {"reason phrase with terminal controls", Failing::Raw,
         "HTTP/1.1 503 \x1B]0;pwned\x07\x1B[2J\r\nContent-Length: 0\r\nConnection: close\r\n\r\n",
         u"HTTP 503 \\x1B]0;pwned\\x07\\x1B[2J"_s},
        // Shown as it is: as markup its link would open on a click.
        {"fault in markup", Failing::Fault, "<a href=\"http://127.0.0.1:9/\">Read <b>why</b></a>",
         u"<a href=\"http://127.0.0.1:9/\">Read <b>why</b></a>"_s},
        {"fault with blanks around it", Failing::Fault, "\n\t  Feed halted  \n", u"Feed halted"_s},
        {"fault of blanks only", Failing::Fault, " \n ", {}},
        {"huge fault string", Failing::Fault, Repeated("0123456789", 20000),
         QString::fromLatin1(Repeated("0123456789", 20).substr(0, 199)) + u"\u2026"_s},
        // Characters, not bytes: "é" is two.
        {"fault of exactly the longest length", Failing::Fault, Repeated("\u00E9", 200),
         QString(200, QChar(0xE9))},
        {"fault one character too long", Failing::Fault, Repeated("\u00E9", 201),
         QString(199, QChar(0xE9)) + u"\u2026"_s},
        // The escape is six characters: it goes whole or not at all.
        {"escape at the cut", Failing::Fault,
         std::string(197, 'a') + "\u202E" + std::string(9, 'b'), QString(197, u'a') + u"\u2026"_s},
        {"refused connection", Failing::Refused, {}, {}, true},
        {"malformed answer", Failing::Malformed, "<SOAP-ENV:Envelope", {}},
        {"answer cut off", Failing::CutOff, {}, {}},
    };
    return cases;
}

gateway::ServerFaults FaultsOf(const CauseCase& c) {
    gateway::ServerFaults faults;
    switch (c.failing) {
    case Failing::Fault:
        faults.soapFault = c.payload;
        break;
    case Failing::Status:
        faults.statusCode = std::stoi(c.payload);
        break;
    case Failing::Malformed:
        faults.bodyOverride = c.payload;
        break;
    case Failing::CutOff:
        faults.dropConnection = true;
        break;
    case Failing::Raw:
    case Failing::Gateway:
    case Failing::Refused:
        break;
    }
    return faults;
}

} // namespace

class LiveRatesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void fourRequestsBeforeTheWindowShows();
    void startShowsRateAndBoardOfTheFourthAnswer();
    void tickRewritesTheBoardFromTheNextAnswer();
    void shortAndLongAnswers();
    void restoredSelection_data();
    void restoredSelection();
    void pickingACurrencySavesItThenRefreshes();
    void aPickIsStoredBeforeItsRefreshFails_data();
    void aPickIsStoredBeforeItsRefreshFails();
    void damagedOrUnwritableSettingsAreLeftAlone_data();
    void damagedOrUnwritableSettingsAreLeftAlone();
    void conversion_data();
    void conversion();
    void conversionMultipliesByTheRateOfItsOwnRefresh_data();
    void conversionMultipliesByTheRateOfItsOwnRefresh();
    void errorBoxAddsAFullStopAfterLettersAndDigits_data();
    void errorBoxAddsAFullStopAfterLettersAndDigits();
    void conversionErrors_data();
    void conversionErrors();
    void swapSavesBothAndMakesThreeRequests();
    void swapWithAnEmptySelector();
    void amountKeyFilter_data();
    void amountKeyFilter();
    void startupFailure();
    void serverGoneOnATick();
    void serverGoneDuringASwap();
    void failedAnswersEndTheApplication_data();
    void failedAnswersEndTheApplication();
    void connectionMessageSaysTheServicesCause_data();
    void connectionMessageSaysTheServicesCause();
    void dripServerIsLeftAtTheStoredDeadline_data();
    void dripServerIsLeftAtTheStoredDeadline();
    void nilItemsAndEmptyAnswers();
    void zeroBidGoesToTheErrorBox();
    void ticksGoOnWhileABoxOpenedByATickIsOpen_data();
    void ticksGoOnWhileABoxOpenedByATickIsOpen();
    void amountTakesOnlyItsCharactersByAnyRoute_data();
    void amountTakesOnlyItsCharactersByAnyRoute();
    void bidThatIsNotANumber_data();
    void bidThatIsNotANumber();
    void swapOfOneCurrencyOnBothSides();
    void amountLimitCountsTheWholeTextWhenPartIsSelected_data();
    void amountLimitCountsTheWholeTextWhenPartIsSelected();
    void loginCancelledDuringALaterRefresh();
    void loginPrompt();
    void cancelledLoginIsAStartupFailure();
};

void LiveRatesTest::initTestCase() {
    // QtTest calls initTestCase once, before the first test, so the name is in place before a form
    // or a box exists.
    QApplication::setApplicationName(kTitle);
}

void LiveRatesTest::fourRequestsBeforeTheWindowShows() {
    FormHarness harness;
    harness.setAnswer(Quotes());
    QVERIFY(harness.start());
    // Fill (two), the loading step's refresh; the window is not shown yet.
    QCOMPARE(harness.requestCount(), std::size_t{3});
    QVERIFY(!harness.form().isVisible());
    // The timer already runs before the window is shown. A test that counts requests therefore has
    // to stop it, as StartShown does.
    QVERIFY(TickOf(harness)->isActive());
    QCOMPARE(TickOf(harness)->interval(), 5000);

    // winId() forces the native window into being. Before that windowHandle() is null, and the
    // probe has to be installed before show() to see the first expose event.
    harness.form().winId();
    QWindow* window = harness.form().windowHandle();
    std::size_t requestsWhenExposed = 0;
    struct ExposeProbe : QObject {
        FormHarness* harness;
        std::size_t* seen;
        bool eventFilter(QObject* watched, QEvent* event) override {
            // Records the request count at the first expose event with the window really on
            // screen. Zero can stand for "not seen yet" because at least three requests were made
            // by then; later expose events leave the value alone. Returning false passes the event
            // on to the window.
            if (event->type() == QEvent::Expose && static_cast<QWindow*>(watched)->isExposed() &&
                *seen == 0)
                *seen = harness->requestCount();
            return false;
        }
    } probe;
    probe.harness = &harness;
    probe.seen = &requestsWhenExposed;
    window->installEventFilter(&probe);
    harness.form().show();
    QVERIFY(QTest::qWaitForWindowExposed(&harness.form()));
    // Four at the first expose means that the last refresh was finished before the user could see
    // the window, so it never appears with an unfilled board.
    QCOMPARE(requestsWhenExposed, std::size_t{4});
    window->removeEventFilter(&probe);
}

void LiveRatesTest::startShowsRateAndBoardOfTheFourthAnswer() {
    FormHarness harness;
    harness.setAnswer(Quotes());
    QVERIFY(StartShown(harness));
    QCOMPARE(Text(harness, u"labRate"_s), u"1 EUR = 1.2345 USD"_s);
    // The change is 0 at once although no tick has run: the start-up cycles received the same bid,
    // and a bid minus itself is 0.
    QCOMPARE(Row(harness, 1), (QStringList{u"EURUSD"_s, u"1.2345"_s, u"1.2348"_s, u"0"_s}));
    QCOMPARE(Row(harness, 3), (QStringList{u"USDJPY"_s, u"109.87"_s, u"109.9"_s, u"0"_s}));
    // Rows beyond the answer's end are empty, in both blocks.
    QCOMPARE(Row(harness, 5), (QStringList{{}, {}, {}, {}}));
    QCOMPARE(Row(harness, 28), (QStringList{{}, {}, {}, {}}));
    QCOMPARE(harness.control<QComboBox>(u"comboFromCurrency"_s)->currentText(), u"EUR"_s);
    QCOMPARE(harness.control<QComboBox>(u"comboIntoCurrency"_s)->currentText(), u"USD"_s);
    // Nothing is written at start.
    QVERIFY(!QFile::exists(harness.settingsFile()));
}

void LiveRatesTest::tickRewritesTheBoardFromTheNextAnswer() {
    FormHarness harness;
    // The start answer serves as the previous snapshot for the tick below. EURUSD goes from 1.2347
    // to 1.2345, a change of 0.0002; USDJPY goes from 109.87 to 110.02, a change of -0.15. A
    // rising price thus shows as negative. The raw differences are not exact in binary, which is
    // why the rounding matters.
    harness.setAnswer(Quotes(1.2347, 109.87));
    QVERIFY(StartShown(harness));
    harness.setAnswer(Quotes(1.2345, 110.02));
    FireTick(harness);
    QCOMPARE(harness.requestCount(), std::size_t{5});
    // Previous bid minus current bid, rounded; bids and asks as received.
    QCOMPARE(Row(harness, 1), (QStringList{u"EURUSD"_s, u"1.2345"_s, u"1.2348"_s, u"0.0002"_s}));
    QCOMPARE(Row(harness, 3), (QStringList{u"USDJPY"_s, u"110.02"_s, u"109.9"_s, u"-0.15"_s}));
    QCOMPARE(Text(harness, u"labRate"_s), u"1 EUR = 1.2345 USD"_s);
    // The same answer again: every change is 0.
    FireTick(harness);
    QCOMPARE(Row(harness, 1).last(), u"0"_s);
    QCOMPARE(Row(harness, 3).last(), u"0"_s);
}

void LiveRatesTest::shortAndLongAnswers() {
    FormHarness harness;
    std::vector<quotes::mnQuote> many;
    // The bid encodes the position: entry i has 1 + i / 10000. Row 28 is entry 27, so 1.0027, and
    // the one EURUSD is the last entry, 4999, so 1.4999. A lookup that stopped at the 28 visible
    // rows would not find it.
    for (int i = 0; i < 5000; ++i)
        many.push_back(Quote(i == 4999 ? "EURUSD" : "XXXYYY", 1.0 + i / 10000.0, 2.0));
    harness.setAnswer(many);
    QVERIFY(StartShown(harness));
    // The board shows the first 28; the lookup searches them all.
    QCOMPARE(Row(harness, 28), (QStringList{u"XXXYYY"_s, u"1.0027"_s, u"2"_s, u"0"_s}));
    QCOMPARE(Text(harness, u"labRate"_s), u"1 EUR = 1.4999 USD"_s);

    harness.setAnswer({Quote("USDJPY", 110, 110.1)});
    FireTick(harness);
    // The change is taken by position and not by instrument. Row 1 held XXXYYY at 1 and now holds
    // USDJPY at 110, so it shows 1 - 110 = -109.
    QCOMPARE(Row(harness, 1), (QStringList{u"USDJPY"_s, u"110"_s, u"110.1"_s, u"-109"_s}));
    QCOMPARE(Row(harness, 2), (QStringList{{}, {}, {}, {}}));
    // No EURUSD any more, and no way across USD for EUR: the rate is 0.
    QCOMPARE(Text(harness, u"labRate"_s), u"1 EUR = 0 USD"_s);
}

// The settings hold positions in the currency lists, not names. The tests rely on 2 for CHF, 3 for
// EUR, 4 for GBP, 6 for JPY, 13 for TRY, 14 for USD and 17 for ZAR, so reordering the lists would
// change what stored files mean.
void LiveRatesTest::restoredSelection_data() {
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("into");
    // A null array stands for no settings file at all, and the defaults are EUR and USD. The test
    // asks isNull(), so an empty but non-null array would write an empty file instead.
    QTest::newRow("first start") << QByteArray() << u"EUR"_s << u"USD"_s;
    QTest::newRow("stored") << "[General]\ncurfrom=4\ncurto=17\n"_ba << u"GBP"_s << u"ZAR"_s;
    // A readable integer outside the list does not bring back the default: it leaves the selector
    // without a choice. The valid positions end at 17.
    QTest::newRow("index 18") << "[General]\ncurto=18\n"_ba << u"EUR"_s << QString();
    QTest::newRow("index -1") << "[General]\ncurto=-1\n"_ba << u"EUR"_s << QString();
    // The keys are judged separately. "4.0" is not an integer, so the first selector falls back to
    // EUR, while the 6 beside it still selects JPY.
    QTest::newRow("not an integer")
        << "[General]\ncurfrom=4.0\ncurto=6\n"_ba << u"EUR"_s << u"JPY"_s;
    QTest::newRow("text") << "[General]\ncurfrom=four\n"_ba << u"EUR"_s << u"USD"_s;
    // This is 2^32 + 4. Cut down to 32 bits it would become 4 and select GBP; the expected EUR
    // shows that it is refused as a whole.
    QTest::newRow("beyond 32 bits") << "[General]\ncurfrom=4294967300\n"_ba << u"EUR"_s << u"USD"_s;
    // The literal starts with a zero byte. The _ba suffix takes the length from the literal, so
    // the bytes after the zero are kept, where a plain C string would end at once.
    QTest::newRow("damaged") << "\x00\xff\xfe[[[\n\x01garbage"_ba << u"EUR"_s << u"USD"_s;
}

void LiveRatesTest::restoredSelection() {
    QFETCH(QByteArray, settings);
    QFETCH(QString, from);
    QFETCH(QString, into);
    FormHarness harness;
    harness.setAnswer(Quotes());
    if (!settings.isNull())
        harness.writeSettings(settings);
    QVERIFY(harness.start());
    QCOMPARE(harness.control<QComboBox>(u"comboFromCurrency"_s)->currentText(), from);
    QCOMPARE(harness.control<QComboBox>(u"comboIntoCurrency"_s)->currentText(), into);
    // Restoring writes nothing.
    QCOMPARE(harness.readSettings(), settings.isNull() ? QByteArray() : settings);
}

void LiveRatesTest::pickingACurrencySavesItThenRefreshes() {
    FormHarness harness;
    harness.setAnswer(Quotes());
    QVERIFY(StartShown(harness));
    auto* from = harness.control<QComboBox>(u"comboFromCurrency"_s);
    from->setFocus();
    // A closed combo box moves its selection by one on an arrow key and reports it like a pick
    // from the list. Position 3 becomes 4, and the request count goes from 4 to 5, one refresh for
    // one pick.
    QTest::keyClick(from, Qt::Key_Down); // EUR to GBP, with the list closed
    QCOMPARE(from->currentText(), u"GBP"_s);
    QCOMPARE(harness.requestCount(), std::size_t{5});
    QVERIFY(harness.readSettings().contains("curfrom=4"));
    // Picking in one selector writes that selector's key alone. The other stays absent from the
    // file until it is changed itself.
    QVERIFY(!harness.readSettings().contains("curto"));
    QCOMPARE(Text(harness, u"labRate"_s), u"1 GBP = 1.5 USD"_s);

    auto* into = harness.control<QComboBox>(u"comboIntoCurrency"_s);
    into->setFocus();
    QTest::keyClick(into, Qt::Key_Up); // USD to TRY
    QCOMPARE(harness.requestCount(), std::size_t{6});
    QVERIFY(harness.readSettings().contains("curto=13"));
}

void LiveRatesTest::aPickIsStoredBeforeItsRefreshFails_data() {
    QTest::addColumn<QString>("selector");
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<int>("key");
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<bool>("serverGone"); // else a zero EURUSD bid
    QTest::addColumn<QString>("message");
    const QString zeroBid = u"Floating point division by zero."_s;
    // TRY to EUR has no rate; USD to EUR divides by the EURUSD bid.
    const QByteArray tryEur = "[General]\ncurfrom=13\ncurto=3\n"_ba;
    // USD to GBP, then EUR.
    const QByteArray usdGbp = "[General]\ncurfrom=14\ncurto=4\n"_ba;
    QTest::newRow("source, zero bid") << u"comboFromCurrency"_s << tryEur << int(Qt::Key_Down)
                                      << "curfrom=14"_ba << false << zeroBid;
    QTest::newRow("target, zero bid")
        << u"comboIntoCurrency"_s << usdGbp << int(Qt::Key_Up) << "curto=3"_ba << false << zeroBid;
    QTest::newRow("source, server gone") << u"comboFromCurrency"_s << tryEur << int(Qt::Key_Down)
                                         << "curfrom=14"_ba << true << kConnectionMessage;
    QTest::newRow("target, server gone") << u"comboIntoCurrency"_s << usdGbp << int(Qt::Key_Up)
                                         << "curto=3"_ba << true << kConnectionMessage;
}

// The choice is stored before the refresh it starts, so that a refresh that
// fails, or a program killed while it waits, does not lose it. The file is
// read as the failure's box opens, while the refresh is still under way.
void LiveRatesTest::aPickIsStoredBeforeItsRefreshFails() {
    QFETCH(QString, selector);
    QFETCH(QByteArray, settings);
    QFETCH(int, key);
    QFETCH(QByteArray, stored);
    QFETCH(bool, serverGone);
    QFETCH(QString, message);
    FormHarness harness;
    harness.setAnswer(Quotes());
    harness.writeSettings(settings);
    QVERIFY(StartShown(harness));
    if (serverGone)
        harness.server().Stop();
    else
        harness.setAnswer(Quotes(0));
    ModalResponder responder;
    QList<QByteArray> storedAtTheBox;
    responder.setOnOpen([&] { storedAtTheBox << harness.readSettings(); });
    auto* combo = harness.control<QComboBox>(selector);
    combo->setFocus();
    QTest::keyClick(combo, static_cast<Qt::Key>(key));
    QCOMPARE(responder.texts(), QStringList{message});
    QCOMPARE(storedAtTheBox.size(), 1);
    QVERIFY2(storedAtTheBox.first().contains(stored), storedAtTheBox.first().constData());
    QVERIFY(harness.readSettings().contains(stored));
}

void LiveRatesTest::damagedOrUnwritableSettingsAreLeftAlone_data() {
    QTest::addColumn<bool>("unwritable");
    QTest::newRow("damaged") << false;
    QTest::newRow("not writable") << true;
}

void LiveRatesTest::damagedOrUnwritableSettingsAreLeftAlone() {
    QFETCH(bool, unwritable);
    FormHarness harness;
    harness.setAnswer(Quotes());
    // The first two lines are well formed and a zero byte follows. If the file were rewritten
    // after a partial read, the tail would be lost, so the check at the end compares all the
    // bytes.
    const QByteArray damaged = "[General]\ncurto=6\n\x00\xff binary tail"_ba;
    if (unwritable)
        QVERIFY(QDir().mkpath(harness.settingsFile())); // a folder where the file should be
    else
        harness.writeSettings(damaged);
    QVERIFY(StartShown(harness));
    // Created after the start, so it records boxes opened by the key press below. None may appear:
    // a failure to save is not reported to the user.
    ModalResponder responder;
    auto* from = harness.control<QComboBox>(u"comboFromCurrency"_s);
    from->setFocus();
    QTest::keyClick(from, Qt::Key_Down);
    // The refresh runs anyway, silently.
    QCOMPARE(harness.requestCount(), std::size_t{5});
    // The comparison stops before the rate and the second currency, so it holds whichever target
    // currency was restored in the two rows.
    QCOMPARE(Text(harness, u"labRate"_s).left(6), u"1 GBP "_s);
    QCOMPARE(responder.seen().size(), 0);
    if (unwritable)
        QVERIFY(QFileInfo(harness.settingsFile()).isDir());
    else
        QCOMPARE(harness.readSettings(), damaged);
}

void LiveRatesTest::conversion_data() {
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<double>("eurUsdBid");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("result");
    // Left null, so no settings file is written and the form starts with EUR to USD.
    const QByteArray eurUsd;
    const QByteArray usdEur = "[General]\ncurfrom=14\ncurto=3\n"_ba;
    // 100 * 1.2345 = 123.45.
    QTest::newRow("rounded rate") << eurUsd << 1.2345 << u"100"_s << u"123.45"_s;
    // A direct rate is multiplied without rounding it first: 12.5 * 1.23456 = 15.432. With the
    // rate rounded to four places, 1.2346, the result would be 15.4325.
    QTest::newRow("direct rate") << eurUsd << 1.23456 << u"12.5"_s << u"15.432"_s;
    // An inverse rate is rounded to four places before the multiplication: 1 / 1.2 becomes 0.8333,
    // and 250 * 0.8333 = 208.325. The unrounded rate would give 208.3333.
    QTest::newRow("inverse rate") << usdEur << 1.2 << u"250"_s << u"208.325"_s;
    QTest::newRow("zero") << eurUsd << 1.2345 << u"0"_s << u"0"_s;
    // A separator without digits counts as zero and opens no error box, unlike the empty amount in
    // conversionErrors_data.
    QTest::newRow("lone separator") << eurUsd << 1.2345 << u"."_s << u"0"_s;
}

void LiveRatesTest::conversion() {
    QFETCH(QByteArray, settings);
    QFETCH(double, eurUsdBid);
    QFETCH(QString, amount);
    QFETCH(QString, result);
    FormHarness harness;
    harness.setAnswer(Quotes(eurUsdBid));
    if (!settings.isEmpty())
        harness.writeSettings(settings);
    QVERIFY(StartShown(harness));
    harness.control<QLineEdit>(u"ediFromValue"_s)->setText(amount);
    ClickButton(&harness.form(), kConvertButton);
    // Four requests from the start and one from the click: a conversion refreshes once before it
    // shows its result.
    QCOMPARE(harness.requestCount(), std::size_t{5});
    QCOMPARE(harness.control<QLineEdit>(u"ediResultValue"_s)->text(), result);
}

void LiveRatesTest::conversionMultipliesByTheRateOfItsOwnRefresh_data() {
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<QString>("rateBefore");
    QTest::addColumn<QString>("rateAfter");
    QTest::addColumn<QString>("result");
    // The answer changes between the last refresh and the conversion: the
    // conversion's own request brings EURUSD 1.5 and USDJPY 110.
    QTest::newRow("direct") << QByteArray() << u"1 EUR = 1.2345 USD"_s << u"1 EUR = 1.5 USD"_s
                            << u"150"_s;
    // The old rate is 1 / 1.2345, shown as 0.81, and would give 81. The new one is 1 / 1.5,
    // rounded to 0.6667, so 100 becomes 66.67.
    QTest::newRow("inverse") << "[General]\ncurfrom=14\ncurto=3\n"_ba << u"1 USD = 0.81 EUR"_s
                             << u"1 USD = 0.6667 EUR"_s << u"66.67"_s;
    // The rate across USD is the product of two bids: 1.2345 * 109.87 = 135.6345 before, 1.5 * 110
    // = 165 after. Using the old rate would give 13563.45 and not 16500.
    QTest::newRow("across USD") << "[General]\ncurfrom=3\ncurto=6\n"_ba << u"1 EUR = 135.6345 JPY"_s
                                << u"1 EUR = 165 JPY"_s << u"16500"_s;
}

void LiveRatesTest::conversionMultipliesByTheRateOfItsOwnRefresh() {
    QFETCH(QByteArray, settings);
    QFETCH(QString, rateBefore);
    QFETCH(QString, rateAfter);
    QFETCH(QString, result);
    FormHarness harness;
    harness.setAnswer(Quotes(1.2345, 109.87));
    if (!settings.isEmpty())
        harness.writeSettings(settings);
    QVERIFY(StartShown(harness));
    QCOMPARE(Text(harness, u"labRate"_s), rateBefore);
    // Changed after the start and before the click, so the conversion's own request is the first
    // to receive the new bids. A result computed from the earlier rate would differ in each of the
    // rows.
    harness.setAnswer(Quotes(1.5, 110));
    harness.control<QLineEdit>(u"ediFromValue"_s)->setText(u"100"_s);
    ClickButton(&harness.form(), kConvertButton);
    QCOMPARE(harness.requestCount(), std::size_t{5});
    QCOMPARE(Text(harness, u"labRate"_s), rateAfter);
    QCOMPARE(harness.control<QLineEdit>(u"ediResultValue"_s)->text(), result);
}

void LiveRatesTest::errorBoxAddsAFullStopAfterLettersAndDigits_data() {
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");
    QTest::newRow("letter") << u"Access denied"_s << u"Access denied."_s;
    QTest::newRow("digit") << u"Error 42"_s << u"Error 42."_s;
    QTest::newRow("letter outside ASCII")
        << u"Fehler beim Öffnen: ä"_s << u"Fehler beim Öffnen: ä."_s;
    QTest::newRow("full stop") << u"Done."_s << u"Done."_s;
    // The bracket is U+0029 and the full stop U+002E, so the bracket sorts before it and nothing
    // is added. The quotes and the exclamation mark below have lower codes still.
    QTest::newRow("closing bracket") << u"Failed (code 3)"_s << u"Failed (code 3)"_s;
    QTest::newRow("single quote") << u"'1,5'"_s << u"'1,5'"_s;
    QTest::newRow("double quote") << u"Bad \"x\""_s << u"Bad \"x\""_s;
    QTest::newRow("exclamation mark") << u"Stop!"_s << u"Stop!"_s;
    // The slash is U+002F, one above the full stop, so it gets one although it is neither a letter
    // nor a digit. The rule compares character codes and does not look at character classes.
    QTest::newRow("slash, which sorts after the full stop") << u"a/b/"_s << u"a/b/."_s;
    // An empty message has no last character to compare and stays empty.
    QTest::newRow("empty") << QString() << QString();
}

// The default error box as the user sees it: application title, error
// icon, the message with a full stop only after a character that sorts
// after it.
void LiveRatesTest::errorBoxAddsAFullStopAfterLettersAndDigits() {
    QFETCH(QString, message);
    QFETCH(QString, shown);
    // The responder has to exist before the box opens. ShowErrorBox returns when the box is
    // closed, and here no user is there to close it.
    ModalResponder responder;
    MessageBoxes::ShowErrorBox(message);
    QCOMPARE(responder.seen().size(), 1);
    QCOMPARE(responder.seen().first().title, kTitle);
    QCOMPARE(responder.seen().first().icon, QMessageBox::Critical);
    QCOMPARE(responder.seen().first().text, shown);
}

void LiveRatesTest::conversionErrors_data() {
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("message");
    // The tests run with "." as the decimal separator. The key filter lets a comma into the field,
    // so such an amount can be typed and is refused at the conversion.
    QTest::newRow("comma under a dot locale")
        << u"1,5"_s << u"'1,5' is not a valid floating point value."_s;
    QTest::newRow("two separators")
        << u"1.2.3"_s << u"'1.2.3' is not a valid floating point value."_s;
    QTest::newRow("empty") << QString() << u"'' is not a valid floating point value."_s;
    // The amount itself is a readable number. Multiplied by 109.87 it is about 1.1e16, which the
    // rounding of the result refuses, so the message differs from the one for unreadable text.
    QTest::newRow("beyond the rounding range")
        << u"99999999999999"_s << u"Invalid floating point operation."_s;
}

void LiveRatesTest::conversionErrors() {
    QFETCH(QString, amount);
    QFETCH(QString, message);
    FormHarness harness;
    harness.setAnswer(Quotes());
    harness.writeSettings("[General]\ncurfrom=14\ncurto=6\n"_ba); // USD to JPY, 109.87
    QVERIFY(StartShown(harness));
    auto* amountBox = harness.control<QLineEdit>(u"ediFromValue"_s);
    auto* result = harness.control<QLineEdit>(u"ediResultValue"_s);
    // A good conversion first, 2 * 109.87 = 219.74, so the result field holds a known text. That
    // makes it visible later that a failed conversion neither clears nor overwrites it. It is the
    // fifth request; the failing one is the sixth.
    amountBox->setText(u"2"_s);
    ClickButton(&harness.form(), kConvertButton);
    QCOMPARE(result->text(), u"219.74"_s);

    ModalResponder responder;
    amountBox->setText(amount);
    ClickButton(&harness.form(), kConvertButton);
    QCOMPARE(responder.seen().size(), 1);
    QCOMPARE(responder.seen().first().title, kTitle);
    QCOMPARE(responder.seen().first().text, message);
    QCOMPARE(responder.seen().first().icon, QMessageBox::Critical);
    // The refresh ran; the result keeps its text; the window goes on.
    QCOMPARE(harness.requestCount(), std::size_t{6});
    QCOMPARE(result->text(), u"219.74"_s);
    // An amount that cannot be converted does not end the application, in contrast to a failed
    // request.
    QVERIFY(!harness.form().TerminateRequested());
}

void LiveRatesTest::swapSavesBothAndMakesThreeRequests() {
    FormHarness harness;
    harness.setAnswer(Quotes());
    QVERIFY(StartShown(harness));
    harness.control<QLineEdit>(u"ediFromValue"_s)->setText(u"100"_s);
    ClickButton(&harness.form(), kSwapButton);
    // Four from the start and three for one swap. The count stays three even when both sides hold
    // the same currency, as swapOfOneCurrencyOnBothSides shows.
    QCOMPARE(harness.requestCount(), std::size_t{7});
    QCOMPARE(harness.control<QComboBox>(u"comboFromCurrency"_s)->currentText(), u"USD"_s);
    QCOMPARE(harness.control<QComboBox>(u"comboIntoCurrency"_s)->currentText(), u"EUR"_s);
    const QByteArray stored = harness.readSettings();
    QVERIFY(stored.contains("curfrom=14"));
    QVERIFY(stored.contains("curto=3"));
    QCOMPARE(Text(harness, u"labRate"_s), u"1 USD = 0.81 EUR"_s);
    // The swap also converts the amount at the new rate: 100 * 0.81 = 81.
    QCOMPARE(harness.control<QLineEdit>(u"ediResultValue"_s)->text(), u"81"_s);
}

void LiveRatesTest::swapWithAnEmptySelector() {
    FormHarness harness;
    harness.setAnswer(Quotes());
    // Position 18 is past the end of the list, so the second selector starts empty while the first
    // shows CHF.
    harness.writeSettings("[General]\ncurfrom=2\ncurto=18\n"_ba);
    QVERIFY(StartShown(harness));
    // An empty selector contributes an empty name. The sentence keeps its fixed spaces, which is
    // why this text ends with one and the text after the swap has two before the equals sign. The
    // rate for a missing currency is 0, not an error.
    QCOMPARE(Text(harness, u"labRate"_s), u"1 CHF = 0 "_s);
    ClickButton(&harness.form(), kSwapButton);
    const QByteArray stored = harness.readSettings();
    // The swap stores the empty side as -1. The "index -1" row of restoredSelection shows that
    // curto reads such a value back as an empty selector, not as the default.
    QVERIFY(stored.contains("curfrom=-1"));
    QVERIFY(stored.contains("curto=2"));
    QCOMPARE(harness.control<QComboBox>(u"comboFromCurrency"_s)->currentIndex(), -1);
    QCOMPARE(Text(harness, u"labRate"_s), u"1  = 0 CHF"_s);
}

void LiveRatesTest::amountKeyFilter_data() {
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("after");
    // The letters, the space and the minus sign are dropped one by one, and the keys after them
    // still count. The filter looks at characters and not at the number: two separators may stand
    // in one text.
    QTest::newRow("digits and separators pass, the rest does not")
        << QString() << u"12a.5,x -3"_s << u"12.5,3"_s;
    // The 4 brings the text to fourteen characters, the limit, and the 5 is then refused.
    QTest::newRow("thirteen characters take one more")
        << u"1234567890123"_s << u"45"_s << u"12345678901234"_s;
    // Backspace arrives as a key event with a character of its own, so at fourteen characters it
    // is refused like a digit.
    QTest::newRow("fourteen take nothing, not even backspace")
        << u"12345678901234"_s << u"\b9"_s << u"12345678901234"_s;
    QTest::newRow("backspace below the limit") << u"123"_s << u"\b"_s << u"12"_s;
}

void LiveRatesTest::amountKeyFilter() {
    QFETCH(QString, before);
    QFETCH(QString, typed);
    QFETCH(QString, after);
    FormHarness harness;
    harness.setAnswer(Quotes());
    QVERIFY(StartShown(harness));
    auto* amount = harness.control<QLineEdit>(u"ediFromValue"_s);
    amount->setText(before);
    amount->setFocus();
    amount->end(false);
    for (const QChar c : typed) {
        // Keys are sent one at a time, so the filter sees the text as the previous key left it.
        // The limit rows depend on that.
        if (c == u'\b')
            QTest::keyClick(amount, Qt::Key_Backspace);
        else
            QTest::keyClicks(amount, QString(c));
    }
    QCOMPARE(amount->text(), after);
    // Delete types no character: it still removes one at the full length.
    if (after.size() == 14) {
        // The cursor goes to the start because Delete removes the character after it; at the end
        // of the text there would be nothing to remove.
        amount->home(false);
        QTest::keyClick(amount, Qt::Key_Delete);
        QCOMPARE(amount->text().size(), 13);
    }
}

void LiveRatesTest::startupFailure() {
    gateway::ServerFaults faults;
    faults.statusCode = 500;
    FormHarness harness(faults);
    ModalResponder responder(300);
    auto& form = harness.create();
    // Ticks fall due while the message is open; none may refresh.
    form.findChild<QTimer*>(u"Tick"_s)->setInterval(10);
    QVERIFY(!harness.start());
    QCOMPARE(responder.seen().size(), 1);
    QCOMPARE(responder.seen().first().title, kTitle);
    QCOMPARE(responder.seen().first().text, kConnectionMessage);
    QCOMPARE(responder.seen().first().icon, QMessageBox::NoIcon);
    QCOMPARE(harness.requestCount(), std::size_t{1});
    QTest::qWait(50);
    QCOMPARE(responder.seen().size(), 1);
    QVERIFY(!form.isVisible());
    QVERIFY(form.mask().isEmpty()); // no compact shape either
}

void LiveRatesTest::serverGoneOnATick() {
    FormHarness harness;
    harness.setAnswer(Quotes(1.2347));
    QVERIFY(StartShown(harness));
    auto* from = harness.control<QComboBox>(u"comboFromCurrency"_s);
    from->setFocus();
    // Moves from position 3 to 2 and writes the settings, so there is a stored file to compare
    // with after the failure. It also refreshes with the bid still at 1.2347.
    QTest::keyClick(from, Qt::Key_Up); // CHF
    const QByteArray stored = harness.readSettings();
    QVERIFY(stored.contains("curfrom=2"));
    harness.setAnswer(Quotes(1.2345));
    FireTick(harness);
    // 1.2347 - 1.2345 = 0.0002. The failing tick below exchanges the two snapshots and gets no new
    // one, so 1.2347 becomes the current bid and the change is 1.2345 - 1.2347 = -0.0002.
    QCOMPARE(Row(harness, 1), (QStringList{u"EURUSD"_s, u"1.2345"_s, u"1.2348"_s, u"0.0002"_s}));

    ModalResponder responder;
    harness.server().Stop();
    FireTick(harness);
    QCOMPARE(responder.texts(), QStringList{kConnectionMessage});
    QCOMPARE(responder.seen().first().title, kTitle);
    QVERIFY(harness.form().TerminateRequested());
    // The cycle went on with the exchanged snapshots: the bids of the cycle
    // before the last, the last change with the opposite sign.
    QCOMPARE(Row(harness, 1), (QStringList{u"EURUSD"_s, u"1.2347"_s, u"1.2348"_s, u"-0.0002"_s}));
    QCOMPARE(harness.readSettings(), stored);
    // A pending end: later ticks neither refresh nor report again.
    FireTick(harness);
    QCOMPARE(responder.seen().size(), 1);
}

void LiveRatesTest::serverGoneDuringASwap() {
    FormHarness harness;
    harness.setAnswer(Quotes());
    QVERIFY(StartShown(harness));
    ModalResponder responder;
    // The server stops before the click, so all the requests of the swap fail. The new selection
    // is stored all the same. After the first message the end is pending, and the remaining cycles
    // report nothing.
    harness.server().Stop();
    ClickButton(&harness.form(), kSwapButton);
    // Three failed cycles, one message.
    QCOMPARE(responder.texts(), QStringList{kConnectionMessage});
    QVERIFY(harness.form().TerminateRequested());
    const QByteArray stored = harness.readSettings();
    QVERIFY(stored.contains("curfrom=14"));
    QVERIFY(stored.contains("curto=3"));
}

void LiveRatesTest::failedAnswersEndTheApplication_data() {
    QTest::addColumn<QString>("fault");
    // The names serve as both row tag and data. In the test the last one is reached through the
    // final else, so a name added here without a branch of its own would silently run as "bad
    // price".
    for (const char* fault :
         {"not found", "SOAP fault", "HTML answer", "answer cut off", "malformed", "bad price"})
        QTest::newRow(fault) << QString::fromLatin1(fault);
}

void LiveRatesTest::failedAnswersEndTheApplication() {
    QFETCH(QString, fault);
    FormHarness harness;
    harness.setAnswer(Quotes());
    QVERIFY(StartShown(harness));
    gateway::ServerFaults faults;
    if (fault == u"not found"_s)
        faults.statusCode = 404;
    else if (fault == u"SOAP fault"_s)
        faults.soapFault = "Quotes are not available";
    else if (fault == u"HTML answer"_s)
        faults.contentType = "text/html";
    else if (fault == u"answer cut off"_s)
        faults.dropConnection = true;
    else if (fault == u"malformed"_s)
        faults.bodyOverride = "<SOAP-ENV:Envelope";
    else
        faults.bodyOverride = CannedAnswerWithBid("1.2x345");
    harness.server().SetFaults(faults);
    ModalResponder responder;
    FireTick(harness);
    QCOMPARE(responder.texts(), QStringList{kConnectionMessage});
    QVERIFY(harness.form().TerminateRequested());
}

void LiveRatesTest::connectionMessageSaysTheServicesCause_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("atStart");
    const std::vector<CauseCase>& cases = CauseCases();
    for (int i = 0; i < static_cast<int>(cases.size()); ++i) {
        QTest::addRow("%s, at start", cases[i].name) << i << true;
        if (cases[i].onTick)
            QTest::addRow("%s, on a tick", cases[i].name) << i << false;
    }
}

// The message keeps its text; what the service said goes below it, escaped,
// cut, in smaller type and never read as markup. A failure the service did
// not explain shows the message alone.
void LiveRatesTest::connectionMessageSaysTheServicesCause() {
    QFETCH(int, index);
    QFETCH(bool, atStart);
    const CauseCase& c = CauseCases().at(static_cast<std::size_t>(index));
    // Declared before the window's harness, so that they outlive its connection.
    std::unique_ptr<testsupport::RawHttpServer> raw;
    const testsupport::ClosedPort publisher;
    QTemporaryDir cache;
    std::unique_ptr<gateway::QuoteServer> gateway;

    FormHarness harness(atStart ? FaultsOf(c) : gateway::ServerFaults{});
    if (c.failing == Failing::Raw) {
        raw = std::make_unique<testsupport::RawHttpServer>(c.payload);
        qputenv("CURRENCY_CONVERTER_ENDPOINT",
                QByteArray::fromStdString(raw->url(product::kEndpointPath)));
    } else if (c.failing == Failing::Gateway) {
        // Nothing in its cache and nothing fetched: it has no rates to serve.
        gateway::EcbSourceOptions options;
        options.url = "http://127.0.0.1:" + std::to_string(publisher.port()) + "/eurofxref.xml";
        options.cacheFolder = cache.path().toStdString();
        gateway = std::make_unique<gateway::QuoteServer>(
            std::make_unique<gateway::EcbSource>(options), product::kServiceNamespace);
        gateway->Start("127.0.0.1", 0);
        qputenv("CURRENCY_CONVERTER_ENDPOINT", QByteArray::fromStdString(gateway->endpointUrl()));
    }

    std::unique_ptr<ModalResponder> responder;
    if (atStart) {
        if (c.failing == Failing::Refused)
            harness.server().Stop();
        responder = std::make_unique<ModalResponder>();
        QVERIFY(!harness.start());
        QVERIFY(!harness.form().isVisible());
    } else {
        harness.setAnswer(Quotes());
        QVERIFY(StartShown(harness));
        if (c.failing == Failing::Refused)
            harness.server().Stop();
        else
            harness.server().SetFaults(FaultsOf(c));
        responder = std::make_unique<ModalResponder>();
        FireTick(harness);
        QVERIFY(harness.form().TerminateRequested());
    }
    QCOMPARE(responder->seen().size(), 1);
    const uitest::SeenModal& seen = responder->seen().first();
    QCOMPARE(seen.title, kTitle);
    QCOMPARE(seen.icon, QMessageBox::NoIcon);
    QCOMPARE(seen.text, kConnectionMessage);
    QCOMPARE(seen.informativeText, c.cause);
    if (!c.cause.isEmpty()) {
        QCOMPARE(seen.informativeFormat, Qt::PlainText);
        QVERIFY2(
            seen.informativePixelSize < seen.textPixelSize,
            qPrintable(
                u"%1 px beside %2 px"_s.arg(seen.informativePixelSize).arg(seen.textPixelSize)));
        QVERIFY(seen.informativeBelowText);
    }
}

void LiveRatesTest::dripServerIsLeftAtTheStoredDeadline_data() {
    QTest::addColumn<bool>("atStart");
    QTest::newRow("at start") << true;
    QTest::newRow("on a tick") << false;
}

// A server that drips its answer for about half a minute, always well inside
// the no-data limit and the default deadline: the deadline of two seconds
// stored in the settings file ends the request, and the window says it
// cannot connect, as for any failure. Were the setting ignored, the answer
// would arrive whole and the window would show its rates.
void LiveRatesTest::dripServerIsLeftAtTheStoredDeadline() {
    QFETCH(bool, atStart);
    FormHarness harness;
    harness.writeSettings("[General]\nrequestdeadline=2\n");
    const std::string answer =
        testsupport::CannedResponse("text/xml; charset=utf-8", uitest::CannedAnswer(Quotes()));
    // The pause per byte that spreads the answer over about 30 seconds. The division drops the
    // fraction: 4000 bytes give 7 ms each and 28 seconds in all. An answer of more than 30000
    // bytes would give a pause of 0 and no drip, so the test needs a short one.
    const auto drip = std::chrono::milliseconds(30000) / answer.size();
    testsupport::RawHttpServer server(answer);
    // Set before the form starts, so its requests go to the raw server in place of the harness's
    // own, which cannot send its answer byte by byte.
    qputenv("CURRENCY_CONVERTER_ENDPOINT",
            QByteArray::fromStdString(server.url(product::kEndpointPath)));
    if (atStart) {
        server.SetBytePause(drip);
        ModalResponder responder;
        QVERIFY(!harness.start());
        QCOMPARE(responder.texts(), QStringList{kConnectionMessage});
        QVERIFY(!harness.form().isVisible());
    } else {
        // Here the start runs at full speed and the drip begins afterwards, so the deadline
        // strikes during a tick. In the other row it strikes at the first loading step and the
        // form stays hidden.
        QVERIFY(StartShown(harness));
        server.SetBytePause(drip);
        ModalResponder responder;
        FireTick(harness);
        QCOMPARE(responder.texts(), QStringList{kConnectionMessage});
        QVERIFY(harness.form().TerminateRequested());
    }
    QVERIFY(harness.readSettings().contains("requestdeadline=2"));
}

void LiveRatesTest::nilItemsAndEmptyAnswers() {
    gateway::ServerFaults faults;
    faults.encoding.nilItems = true;
    FormHarness harness(faults);
    QVERIFY(StartShown(harness));
    // A nil item is an empty row; the rows around it are filled.
    int emptyRows = 0;
    for (int row = 1; row <= 28; ++row) {
        const QStringList cells = Row(harness, row);
        if (cells == QStringList{{}, {}, {}, {}})
            ++emptyRows;
        else
            QVERIFY2(!cells.first().isEmpty() && !cells.at(1).isEmpty(),
                     qPrintable(cells.join(u' ')));
    }
    QVERIFY(emptyRows >= 9 && emptyRows <= 10);

    // An empty answer is stored like any other: the board empties, and from
    // then on every second cycle finds the empty snapshot and asks nothing.
    harness.setAnswer({});
    FireTick(harness);
    QCOMPARE(Row(harness, 1), (QStringList{{}, {}, {}, {}}));
    QCOMPARE(Text(harness, u"labRate"_s), u"1 EUR = 0 USD"_s);
    const std::size_t before = harness.requestCount();
    FireTick(harness);
    FireTick(harness);
    QCOMPARE(harness.requestCount(), before + 1);
    QVERIFY(!harness.form().TerminateRequested());
}

void LiveRatesTest::zeroBidGoesToTheErrorBox() {
    FormHarness harness;
    harness.setAnswer(Quotes());
    // The direction matters: EUR to USD would show a zero bid as the rate, while USD to EUR has to
    // divide by it.
    harness.writeSettings("[General]\ncurfrom=14\ncurto=3\n"_ba); // USD to EUR: 1 / EURUSD
    QVERIFY(StartShown(harness));
    QCOMPARE(Text(harness, u"labRate"_s), u"1 USD = 0.81 EUR"_s);
    harness.setAnswer(Quotes(0));
    ModalResponder responder;
    FireTick(harness);
    QCOMPARE(responder.texts(), QStringList{u"Floating point division by zero."_s});
    QCOMPARE(responder.seen().first().icon, QMessageBox::Critical);
    // The cycle ended at the lookup: the sentence and the board keep their texts.
    QCOMPARE(Text(harness, u"labRate"_s), u"1 USD = 0.81 EUR"_s);
    QCOMPARE(Row(harness, 1).at(1), u"1.2345"_s);
    QVERIFY(!harness.form().TerminateRequested());
    // The answer with the zero bid was stored although its cycle broke off. The next cycle
    // compares with it: 0 - 1.2345 = -1.2345.
    harness.setAnswer(Quotes());
    FireTick(harness);
    QCOMPARE(Row(harness, 1), (QStringList{u"EURUSD"_s, u"1.2345"_s, u"1.2348"_s, u"-1.2345"_s}));
}

void LiveRatesTest::ticksGoOnWhileABoxOpenedByATickIsOpen_data() {
    QTest::addColumn<bool>("serverGone");
    QTest::newRow("error box of a zero bid") << false;
    QTest::newRow("connection message") << true;
}

// The window's real timer, quickened: the box a tick opens runs its own
// event loop, and the ticks that fall due meanwhile must refresh inside it.
void LiveRatesTest::ticksGoOnWhileABoxOpenedByATickIsOpen() {
    QFETCH(bool, serverGone);
    FormHarness harness;
    harness.setAnswer(Quotes());
    harness.writeSettings("[General]\ncurfrom=14\ncurto=3\n"_ba); // USD to EUR: 1 / EURUSD
    QVERIFY(StartShown(harness));
    ModalResponder responder;
    std::size_t requestsAtOpen = 0;
    QString rateWhenAnswered;
    if (serverGone) {
        // Each tick inside the message fails again and opens another one
        // over it; the second one is the proof.
        responder.setAnswerWhen([&] { return responder.seen().size() >= 2; }, 20000);
        // A pending end silences later ticks, as serverGoneOnATick shows. The second message
        // therefore proves that the end is not yet requested while the first one is open.
        harness.server().Stop();
    } else {
        // Once the box is open the server answers well again: three more
        // cycles run inside the box, the last of them rewrites the sentence.
        responder.setOnOpen([&] {
            // Just the first box sets the starting count and the good answer. A later box would
            // otherwise move the count, and the wait for three more requests would begin again.
            if (responder.seen().size() == 1) {
                requestsAtOpen = harness.requestCount();
                harness.setAnswer(Quotes(1.25));
            }
        });
        responder.setAnswerWhen(
            [&] {
                if (harness.requestCount() < requestsAtOpen + 3)
                    return false;
                // The sentence is read while the box is still open. Read after it had closed, the
                // text could come from a later tick and would prove nothing about refreshing
                // inside the box.
                rateWhenAnswered = Text(harness, u"labRate"_s);
                return true;
            },
            20000);
        harness.setAnswer(Quotes(0));
    }
    QTimer* tick = TickOf(harness);
    // StartShown stopped the timer and its own interval is five seconds, so it is quickened and
    // started again. FireTick would not do here: the ticks have to come from the event loop the
    // box runs.
    tick->setInterval(50);
    tick->start();
    // Waits until a box was seen and none is open any more. The last part lets the wait end early
    // when the responder gave up, so the check below fails with its own message and not with a
    // plain timeout.
    QTRY_VERIFY_WITH_TIMEOUT(!responder.seen().isEmpty() && !QApplication::activeModalWidget() &&
                                 (serverGone
                                      ? harness.form().TerminateRequested()
                                      : !rateWhenAnswered.isEmpty() || responder.readyMissed()),
                             30000);
    // Stopped before the checks, so a further tick cannot change the counts and texts or open
    // another box while they are compared.
    tick->stop();
    QVERIFY2(!responder.readyMissed(), "no tick ran while the box was open");
    if (serverGone) {
        QVERIFY(responder.seen().size() >= 2);
        for (const uitest::SeenModal& seen : responder.seen())
            QCOMPARE(seen.text, kConnectionMessage);
    } else {
        QCOMPARE(responder.texts().first(), u"Floating point division by zero."_s);
        // 1 / 1.25 = 0.8. The text before the box was 0.81, so a sentence that had not been
        // rewritten would be noticed.
        QCOMPARE(rateWhenAnswered, u"1 USD = 0.8 EUR"_s);
        QVERIFY(!harness.form().TerminateRequested());
        // And after the box, the timer goes on.
        const std::size_t afterBox = harness.requestCount();
        tick->start();
        QTRY_VERIFY_WITH_TIMEOUT(harness.requestCount() > afterBox, 20000);
        tick->stop();
    }
}

void LiveRatesTest::amountTakesOnlyItsCharactersByAnyRoute_data() {
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("route");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QString>("after");
    // Each text is one key event's text: a character outside the BMP comes
    // as two UTF-16 units in one event.
    QTest::newRow("keys: accents, symbols, an emoji")
        << u"100"_s << u"key"_s << QStringList{u"é"_s, u"€"_s, u"9"_s, u"😀"_s, u"Z"_s} << u"1009"_s;
    // The emoji counts as two UTF-16 units and is none of the permitted characters. Letting
    // through half of it would leave a broken character in the field.
    QTest::newRow("keys: an emoji at thirteen characters")
        << u"1234567890123"_s << u"key"_s << QStringList{u"😀"_s} << u"1234567890123"_s;
    // An event's text is taken or refused as a whole: 13 + 2 is 15, above the limit, and the 4 is
    // not taken alone.
    QTest::newRow("keys: two digits in one event at thirteen")
        << u"1234567890123"_s << u"key"_s << QStringList{u"45"_s} << u"1234567890123"_s;
    // 12 + 2 is exactly fourteen, which is still allowed.
    QTest::newRow("keys: two digits in one event at twelve")
        << u"123456789012"_s << u"key"_s << QStringList{u"34"_s} << u"12345678901234"_s;
    // One wrong character refuses the whole commit, so the 7 does not get in either. Drop and
    // paste follow the same rule.
    QTest::newRow("input method: a letter in the commit")
        << u"1"_s << u"input method"_s << QStringList{u"7x"_s} << u"1"_s;
    QTest::newRow("input method: digits")
        << u"1"_s << u"input method"_s << QStringList{u"75"_s} << u"175"_s;
    QTest::newRow("input method: beyond fourteen")
        << u"1234567890123"_s << u"input method"_s << QStringList{u"45"_s} << u"1234567890123"_s;
    QTest::newRow("drop: a letter in it") << u"1"_s << u"drop"_s << QStringList{u"2a3"_s} << u"1"_s;
    QTest::newRow("drop: a number") << u"1"_s << u"drop"_s << QStringList{u"2,5"_s} << u"12,5"_s;
    // Without its "e" the text would become 1308, a different amount. Refusing all of it avoids
    // such a silent change.
    QTest::newRow("paste: an exponent")
        << u"1"_s << u"paste"_s << QStringList{u"1e308"_s} << u"1"_s;
    QTest::newRow("paste: a number")
        << u"1"_s << u"paste"_s << QStringList{u"0.25"_s} << u"10.25"_s;
}

void LiveRatesTest::amountTakesOnlyItsCharactersByAnyRoute() {
    QFETCH(QString, before);
    QFETCH(QString, route);
    QFETCH(QStringList, texts);
    QFETCH(QString, after);
    FormHarness harness;
    harness.setAnswer(Quotes());
    QVERIFY(StartShown(harness));
    auto* amount = harness.control<QLineEdit>(u"ediFromValue"_s);
    amount->setText(before);
    amount->setFocus();
    amount->end(false);
    for (const QString& text : texts) {
        if (route == u"key"_s) {
            // Built by hand because QTest::keyClicks sends one event per character, and these rows
            // need several UTF-16 units in one event.
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text);
            QApplication::sendEvent(amount, &press);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, text);
            QApplication::sendEvent(amount, &release);
        } else if (route == u"input method"_s) {
            QInputMethodEvent commit;
            commit.setCommitString(text);
            QApplication::sendEvent(amount, &commit);
        } else if (route == u"drop"_s) {
            QMimeData data;
            data.setText(text);
            // Two pixels from the right edge, well past the short text, so the drop lands at its
            // end and "2,5" after "1" gives "12,5". The mime data lives on the stack and has to
            // outlive both events, which hold a pointer to it.
            const QPointF end(amount->width() - 2, amount->height() / 2.0);
            QDragEnterEvent enter(end.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, {});
            QApplication::sendEvent(amount, &enter);
            QDropEvent drop(end, Qt::CopyAction, &data, Qt::LeftButton, {});
            QApplication::sendEvent(amount, &drop);
        } else {
            QApplication::clipboard()->setText(text);
            amount->paste();
        }
    }
    QCOMPARE(amount->text(), after);
}

void LiveRatesTest::bidThatIsNotANumber_data() {
    // The server's spelling and the displayed one differ: the window shows these values in
    // capitals.
    QTest::addColumn<QString>("bidText");
    QTest::addColumn<QString>("shown");
    QTest::newRow("NaN") << u"NaN"_s << u"NAN"_s;
    QTest::newRow("INF") << u"INF"_s << u"INF"_s;
    QTest::newRow("-inf") << u"-inf"_s << u"-INF"_s;
}

// A bid that is no number reaches the window: the sentence and the row's
// bid show it, the rounding of its change fails, and the cycle ends there;
// the rows below keep the texts of the last cycle though the answer moved
// them, and the window goes on.
void LiveRatesTest::bidThatIsNotANumber() {
    QFETCH(QString, bidText);
    QFETCH(QString, shown);
    FormHarness harness;
    harness.setAnswer(Quotes());
    QVERIFY(StartShown(harness));
    const QStringList row3 = Row(harness, 3);
    QCOMPARE(row3.at(1), u"109.87"_s);
    std::string body = uitest::CannedAnswer(Quotes(1.2345, 111));
    body.replace(body.find("1.2345"), 6, bidText.toStdString());
    gateway::ServerFaults faults;
    faults.bodyOverride = body;
    harness.server().SetFaults(faults);
    ModalResponder responder;
    FireTick(harness);
    QCOMPARE(responder.texts(), QStringList{u"Invalid floating point operation."_s});
    QCOMPARE(responder.seen().first().icon, QMessageBox::Critical);
    QCOMPARE(Text(harness, u"labRate"_s), u"1 EUR = %1 USD"_s.arg(shown));
    QCOMPARE(Row(harness, 1).mid(0, 3), (QStringList{u"EURUSD"_s, shown, u"1.2348"_s}));
    QCOMPARE(Row(harness, 1).at(3), u"0"_s); // the last cycle's change
    QCOMPARE(Row(harness, 3), row3);
    QVERIFY(!harness.form().TerminateRequested());
    // The next cycle's change of row 1 still has the bad bid as its
    // previous one and ends there too; the one after it writes everything.
    harness.setAnswer(Quotes(1.2345, 111));
    FireTick(harness);
    QCOMPARE(responder.seen().size(), 2);
    QCOMPARE(Row(harness, 3).at(1), u"109.87"_s);
    FireTick(harness);
    QCOMPARE(responder.seen().size(), 2);
    QCOMPARE(Row(harness, 1), (QStringList{u"EURUSD"_s, u"1.2345"_s, u"1.2348"_s, u"0"_s}));
    QCOMPARE(Row(harness, 3).at(1), u"111"_s);
}

void LiveRatesTest::swapOfOneCurrencyOnBothSides() {
    FormHarness harness;
    harness.setAnswer(Quotes());
    harness.writeSettings("[General]\ncurfrom=3\ncurto=3\n"_ba);
    QVERIFY(StartShown(harness));
    // A currency against itself has the rate 1 without a matching pair in the answer, so the
    // amount comes out unchanged.
    QCOMPARE(Text(harness, u"labRate"_s), u"1 EUR = 1 EUR"_s);
    harness.control<QLineEdit>(u"ediFromValue"_s)->setText(u"12.5"_s);
    ClickButton(&harness.form(), kSwapButton);
    QCOMPARE(harness.requestCount(), std::size_t{7});
    QCOMPARE(Text(harness, u"labRate"_s), u"1 EUR = 1 EUR"_s);
    QCOMPARE(harness.control<QLineEdit>(u"ediResultValue"_s)->text(), u"12.5"_s);
    const QByteArray stored = harness.readSettings();
    QVERIFY(stored.contains("curfrom=3"));
    QVERIFY(stored.contains("curto=3"));
}

void LiveRatesTest::amountLimitCountsTheWholeTextWhenPartIsSelected_data() {
    QTest::addColumn<QString>("before");
    QTest::addColumn<int>("selected"); // the last characters selected
    QTest::addColumn<QString>("after");
    // The selected characters count towards the limit although typing would replace them. The text
    // is at fourteen, so the digit is refused and the selection is not deleted.
    QTest::newRow("fourteen, three selected: nothing replaces them")
        << u"12345678901234"_s << 3 << u"12345678901234"_s;
    QTest::newRow("fourteen, all selected: nothing replaces them")
        << u"12345678901234"_s << 14 << u"12345678901234"_s;
    // Thirteen is below the limit, so the 9 replaces the last three: "1234567890" and "9" give
    // eleven characters.
    QTest::newRow("thirteen, three selected: the digit replaces them")
        << u"1234567890123"_s << 3 << u"12345678909"_s;
}

void LiveRatesTest::amountLimitCountsTheWholeTextWhenPartIsSelected() {
    QFETCH(QString, before);
    QFETCH(int, selected);
    QFETCH(QString, after);
    FormHarness harness;
    harness.setAnswer(Quotes());
    QVERIFY(StartShown(harness));
    auto* amount = harness.control<QLineEdit>(u"ediFromValue"_s);
    amount->setText(before);
    amount->setFocus();
    // The selection covers the end of the text: with 13 characters and 3 selected it starts at 10.
    amount->setSelection(static_cast<int>(before.size()) - selected, selected);
    QTest::keyClicks(amount, u"9"_s);
    QCOMPARE(amount->text(), after);
}

// The password the server takes changes while the window runs: a later
// refresh asks again, the user cancels, and that request has failed.
void LiveRatesTest::loginCancelledDuringALaterRefresh() {
    gateway::ServerFaults faults;
    faults.basicAuth = "ann:s3cret";
    FormHarness harness(faults);
    faults.bodyOverride = uitest::CannedAnswer(Quotes());
    harness.server().SetFaults(faults);
    ModalResponder responder;
    int logins = 0;
    responder.setDialogAnswer([&](QWidget* dialog) {
        if (++logins == 1) {
            dialog->findChild<QLineEdit*>(u"userName"_s)->setText(u"ann"_s);
            dialog->findChild<QLineEdit*>(u"password"_s)->setText(u"s3cret"_s);
            static_cast<QDialog*>(dialog)->accept();
        } else {
            static_cast<QDialog*>(dialog)->reject();
        }
    });
    QVERIFY(StartShown(harness));
    QCOMPARE(logins, 1);
    QVERIFY(!harness.form().TerminateRequested());
    faults.basicAuth = "ann:n3w";
    harness.server().SetFaults(faults);
    FireTick(harness);
    QCOMPARE(logins, 2);
    QCOMPARE(responder.seen().size(), 3);
    QCOMPARE(responder.seen().at(2).text, kConnectionMessage);
    QVERIFY(harness.form().TerminateRequested());
}

void LiveRatesTest::loginPrompt() {
    gateway::ServerFaults faults;
    faults.basicAuth = "ann:s3cret";
    FormHarness harness(faults);
    ModalResponder responder;
    QString dialogText;
    responder.setDialogAnswer([&](QWidget* dialog) {
        for (const QLabel* label : dialog->findChildren<QLabel*>())
            dialogText += label->text() + u'\n';
        dialog->findChild<QLineEdit*>(u"userName"_s)->setText(u"ann"_s);
        dialog->findChild<QLineEdit*>(u"password"_s)->setText(u"s3cret"_s);
        static_cast<QDialog*>(dialog)->accept();
    });
    QVERIFY(harness.start());
    QCOMPARE(responder.seen().size(), 1);
    QCOMPARE(responder.seen().first().title, kTitle);
    QVERIFY(dialogText.contains(u"not encrypted"_s));
    QVERIFY(!dialogText.contains(u"s3cret"_s));
    // Asked once: the password is kept for the following requests.
    QCOMPARE(Text(harness, u"labRate"_s).left(6), u"1 EUR "_s);
}

void LiveRatesTest::cancelledLoginIsAStartupFailure() {
    gateway::ServerFaults faults;
    faults.basicAuth = "ann:s3cret";
    FormHarness harness(faults);
    ModalResponder responder; // cancels the login dialog
    QVERIFY(!harness.start());
    QCOMPARE(responder.seen().size(), 2);
    QCOMPARE(responder.seen().at(1).text, kConnectionMessage);
}

// Supplies main() with the QApplication the widgets need. The include below it is required because
// the Q_OBJECT class is defined in a source file: without the generated code its meta-object would
// be undefined at link time.
QTEST_MAIN(LiveRatesTest)
#include "LiveRatesTest.moc"
