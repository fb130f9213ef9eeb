// The line under the rate sentence through the real window on an X server
// with an accessibility bus, against a quote service of the test's own that
// sends the same 28 quotes with the X-Rates-Provenance header of each case:
// what the line says, read back from the accessibility tree, in which colour
// it is drawn, and how its changes are announced.

#include <QAccessible>
#include <QImage>
#include <QTest>
#include <QTimer>

#include "tests/support/ProvenanceStandIn.h"
#include "tests/ui/support/DesignRects.h"
#include "tests/ui/support/FormHarness.h"
#include "tests/ui/support/PinnedLocale.h"
#include "ui/FormDesign.h"
#include "ui/LabelControl.h"

using namespace Qt::Literals::StringLiterals;
using namespace ui;
using testsupport::ProvenanceStandIn;

// Numbers are spelt with "." here.
[[maybe_unused]] static const bool kLocalePinned = uitest::PinLocale("C.UTF-8");

namespace {

// Indexes of the selectors' list.
constexpr int kEur = 3;
constexpr int kGbp = 4;
constexpr int kJpy = 6;
constexpr int kUsd = 14;
constexpr int kXag = 15;
constexpr int kXau = 16;

constexpr char kEcbAndNbu[] =
    "ECB 2026-12-31 EURUSD,GBPUSD,USDJPY,USDCHF,USDCAD,AUDUSD,NZDUSD,USDHKD,USDMXN,USDNOK,"
    "USDPLN,USDSEK,USDSGD,USDTRY,USDZAR,EURGBP,EURJPY,EURCHF,GBPJPY,EURCAD,AUDJPY,EURAUD,"
    "CHFJPY,GBPCHF,EURNOK,EURSEK; NBU 2027-01-03 XAUUSD,XAGUSD";
constexpr char kNbuOutOfDate[] =
    "ECB 2026-12-31 EURUSD,GBPUSD,USDJPY; NBU 2027-01-03 out-of-date XAUUSD,XAGUSD";
constexpr char kBothOutOfDate[] =
    "ECB 2026-12-31 out-of-date EURUSD,USDJPY; NBU 2027-01-03 out-of-date XAUUSD,XAGUSD";
// The metals' source has no set: they come as nil items and are named nowhere.
constexpr char kEcbOnly[] = "ECB 2026-12-31 EURUSD,GBPUSD,USDJPY,USDCHF,EURGBP,EURJPY";

const QColor kSilver(0xC0, 0xC0, 0xC0);
const QColor kAmber = QColor(FormDesign::kRateSourceWarningColor);

// The static texts of the window's accessible tree, by the object each
// stands for.
QMap<QString, QString> StaticTexts(QAccessibleInterface* window) {
    QMap<QString, QString> texts;
    for (int i = 0; i < window->childCount(); ++i) {
        QAccessibleInterface* child = window->child(i);
        if (child && child->role() == QAccessible::StaticText)
            texts.insert(child->object()->objectName(), child->text(QAccessible::Name));
    }
    return texts;
}

// How many pixels of the area are drawn in about the given colour: the
// cores of the glyphs, whatever the smoothing of their edges.
int PixelsOfColour(const QImage& picture, const QRect& area, const QColor& colour) {
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor pixel = picture.pixelColor(x, y);
            if (std::abs(pixel.red() - colour.red()) < 24 &&
                std::abs(pixel.green() - colour.green()) < 24 &&
                std::abs(pixel.blue() - colour.blue()) < 24)
                ++count;
        }
    }
    return count;
}

// Every accessibility event while recording, by kind, with its object's name.
QList<QPair<QAccessible::Event, QString>> g_events;

void RecordEvent(QAccessibleEvent* event) {
    g_events.append({event->type(), event->object() ? event->object()->objectName() : QString()});
}

} // namespace

class RateSourceLineTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void sayWhereTheRateComesFrom_data();
    void sayWhereTheRateComesFrom();
    void aForeignServiceLeavesTheWindowAsItWas();
    void aLineTooLongForItsRoomIsCutAndShownWholeElsewhere();
    void changesAreAnnounced();

private:
    void start(int from, int into);
    // One refresh, as a tick runs it.
    void tick();
    TmainFormCurrencyConverter& form() { return m_harness->form(); }
    QAccessibleInterface* root() { return QAccessible::queryAccessibleInterface(&form()); }
    const LabelControl* line() { return m_harness->control<LabelControl>(u"labRateSource"_s); }

    std::unique_ptr<uitest::FormHarness> m_harness;
    std::unique_ptr<ProvenanceStandIn> m_service;
};

void RateSourceLineTest::init() {
    m_harness = std::make_unique<uitest::FormHarness>();
    m_service = std::make_unique<ProvenanceStandIn>();
    qputenv("CURRENCY_CONVERTER_ENDPOINT", QByteArray::fromStdString(m_service->endpointUrl()));
}

void RateSourceLineTest::cleanup() {
    m_harness.reset();
    m_service.reset();
}

void RateSourceLineTest::start(int from, int into) {
    m_harness->writeSettings(u"[General]\ncurfrom=%1\ncurto=%2\n"_s.arg(from).arg(into).toUtf8());
    QVERIFY(m_harness->start());
    form().findChild<QTimer*>(u"Tick"_s)->stop();
    form().show();
    // No window manager activates it on the test's X server.
    form().activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form()));
    QCOMPARE(m_service->callCount(), std::size_t(4));
}

void RateSourceLineTest::tick() {
    QMetaObject::invokeMethod(form().findChild<QTimer*>(u"Tick"_s), "timeout");
    // The window takes its ticks queued.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
}

void RateSourceLineTest::sayWhereTheRateComesFrom_data() {
    QTest::addColumn<QString>("provenance");
    QTest::addColumn<bool>("metals");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("into");
    QTest::addColumn<QString>("sentence");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("warning");

    const QString ecbAndNbu = QString::fromLatin1(kEcbAndNbu);
    QTest::newRow("the ECB's alone") << ecbAndNbu << true << kEur << kUsd << u"1 EUR = 1.1 USD"_s
                                     << u"Rates: ECB 2026-12-31"_s << false;
    QTest::newRow("a metal") << ecbAndNbu << true << kXau << kUsd << u"1 XAU = 2000 USD"_s
                             << u"Rates: NBU 2027-01-03"_s << false;
    QTest::newRow("a currency and a metal")
        << ecbAndNbu << true << kEur << kXau << u"1 EUR = 0.0006 XAU"_s
        << u"Rates: ECB 2026-12-31, NBU 2027-01-03"_s << false;
    QTest::newRow("a metal and a currency")
        << ecbAndNbu << true << kXag << kJpy << u"1 XAG = 3750 JPY"_s
        << u"Rates: NBU 2027-01-03, ECB 2026-12-31"_s << false;
    QTest::newRow("out of date") << QString::fromLatin1(kNbuOutOfDate) << true << kXau << kUsd
                                 << u"1 XAU = 2000 USD"_s
                                 << u"Rates: NBU 2027-01-03 (out of date)"_s << true;
    QTest::newRow("out of date, not this pair's set")
        << QString::fromLatin1(kNbuOutOfDate) << true << kGbp << kUsd << u"1 GBP = 1.3 USD"_s
        << u"Rates: ECB 2026-12-31"_s << false;
    QTest::newRow("simulated") << u"simulated"_s << true << kEur << kUsd << u"1 EUR = 1.1 USD"_s
                               << u"SIMULATED PRICES, NOT REAL RATES"_s << true;
    QTest::newRow("no quote for a leg")
        << QString::fromLatin1(kEcbOnly) << false << kXau << kEur << u"1 XAU = 0 EUR"_s
        << u"No price for XAU from this service"_s << false;
    QTest::newRow("no quote for the other leg")
        << QString::fromLatin1(kEcbOnly) << false << kGbp << kXag << u"1 GBP = 0 XAG"_s
        << u"No price for XAG from this service"_s << false;
}

void RateSourceLineTest::sayWhereTheRateComesFrom() {
    QFETCH(QString, provenance);
    QFETCH(bool, metals);
    QFETCH(int, from);
    QFETCH(int, into);
    QFETCH(QString, sentence);
    QFETCH(QString, text);
    QFETCH(bool, warning);
    m_service->SetProvenance(provenance.toStdString());
    if (!metals)
        m_service->SetNilItems({"XAUUSD", "XAGUSD"});
    start(from, into);

    const QMap<QString, QString> texts = StaticTexts(root());
    // The sentence stays as it was, and the line is read right after it.
    QCOMPARE(texts.value(u"labRate"_s), sentence);
    QCOMPARE(texts.value(u"labRateSource"_s), text);
    QVERIFY(texts.contains(u"labRateSource"_s));
    QAccessibleInterface* sourceLine =
        QAccessible::queryAccessibleInterface(const_cast<LabelControl*>(line()));
    QVERIFY(!sourceLine->state().invisible);
    const QRect sentenceRect =
        QAccessible::queryAccessibleInterface(m_harness->control<LabelControl>(u"labRate"_s))
            ->rect();
    QCOMPARE(sourceLine->rect().left(), sentenceRect.left());
    // Right under it: the sentence's descenders end a pixel or two above.
    const int gap = sourceLine->rect().top() - sentenceRect.bottom();
    QVERIFY2(gap >= 1 && gap <= 3, qPrintable(QString::number(gap)));

    // Drawn in the colour of its case, and in no other.
    const QImage picture = form().grab().toImage();
    const QColor colour = warning ? kAmber : kSilver;
    const QColor other = warning ? kSilver : kAmber;
    QVERIFY2(
        PixelsOfColour(picture, line()->geometry(), colour) > 20,
        qPrintable(u"%1 pixels of %2"_s.arg(PixelsOfColour(picture, line()->geometry(), colour))
                       .arg(colour.name())));
    QCOMPARE(PixelsOfColour(picture, line()->geometry(), other), 0);
    QCOMPARE(line()->toolTip(), QString());
}

void RateSourceLineTest::aForeignServiceLeavesTheWindowAsItWas() {
    start(kEur, kUsd);
    // Nothing is drawn and nothing is read out: the tree is the one of a
    // window without the line.
    QCOMPARE(line()->text(), QString());
    QCOMPARE(line()->size().width(), 0);
    const QMap<QString, QString> texts = StaticTexts(root());
    QCOMPARE(texts.keys(), (QStringList{u"Label2StandIn"_s, u"Label3StandIn"_s, u"Label4StandIn"_s,
                                        u"Label5StandIn"_s, u"labRate"_s}));
    QCOMPARE(texts.value(u"labRate"_s), u"1 EUR = 1.1 USD"_s);
    // Its room shows the card as it is beside it, where no text lies.
    const QImage picture = form().grab().toImage();
    QCOMPARE(PixelsOfColour(picture, uitest::DesignRect(u"labRateSource"), kSilver), 0);
    QCOMPARE(PixelsOfColour(picture, uitest::DesignRect(u"labRateSource"), kAmber), 0);
}

void RateSourceLineTest::aLineTooLongForItsRoomIsCutAndShownWholeElsewhere() {
    m_service->SetProvenance(kBothOutOfDate);
    start(kXau, kJpy);
    const QString whole = u"Rates: NBU 2027-01-03 (out of date), ECB 2026-12-31 (out of date)"_s;
    QCOMPARE(StaticTexts(root()).value(u"labRateSource"_s), whole);
    QCOMPARE(line()->toolTip(), whole);
    // It stops at the convert button.
    QCOMPARE(line()->geometry().right(), uitest::DesignRect(u"labRateSource").right());
    QVERIFY(line()->geometry().right() < uitest::DesignRect(u"imaConvertUp").left());
    const QImage picture = form().grab().toImage();
    QVERIFY(PixelsOfColour(picture, line()->geometry(), kAmber) > 20);
}

void RateSourceLineTest::changesAreAnnounced() {
    m_service->SetProvenance(kEcbAndNbu);
    start(kEur, kUsd);
    QVERIFY(QAccessible::isActive());
    g_events.clear();
    QAccessible::installUpdateHandler(RecordEvent);
    const auto events = [](const QString& name) {
        QList<QAccessible::Event> kinds;
        for (const auto& [type, object] : std::as_const(g_events)) {
            if (object == name)
                kinds << type;
        }
        g_events.clear();
        return kinds;
    };
    // The same answer again: nothing to announce.
    tick();
    QCOMPARE(events(u"labRateSource"_s), QList<QAccessible::Event>{});
    // A set that went out of date: the line is renamed.
    m_service->SetProvenance(std::string(kEcbAndNbu).replace(0, 14, "ECB 2026-12-31 out-of-date"));
    tick();
    QCOMPARE(events(u"labRateSource"_s), QList<QAccessible::Event>{QAccessible::NameChanged});
    QCOMPARE(StaticTexts(root()).value(u"labRateSource"_s),
             u"Rates: ECB 2026-12-31 (out of date)"_s);
    // A service that stops saying: the line leaves the tree.
    m_service->SetProvenance(std::nullopt);
    tick();
    QCOMPARE(events(u"labRateSource"_s), QList<QAccessible::Event>{QAccessible::ObjectDestroyed});
    QVERIFY(!StaticTexts(root()).contains(u"labRateSource"_s));
    // And joins it again, with its text, when it says again.
    m_service->SetProvenance("simulated");
    tick();
    QCOMPARE(events(u"labRateSource"_s), QList<QAccessible::Event>{QAccessible::ObjectCreated});
    QCOMPARE(StaticTexts(root()).value(u"labRateSource"_s), u"SIMULATED PRICES, NOT REAL RATES"_s);
    QAccessible::installUpdateHandler(nullptr);
}

QTEST_MAIN(RateSourceLineTest)
#include "RateSourceLineTest.moc"
