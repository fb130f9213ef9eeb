// What a refresh cycle repaints: nothing when the answer brings the same
// texts, and only the cells whose texts changed otherwise. Paint events of
// the real form are recorded while its own Tick timer fires against a quote
// server on loopback.

#include <QApplication>
#include <QPaintEvent>
#include <QTest>
#include <QTimer>

#include "tests/ui/support/FormHarness.h"
#include "tests/ui/support/PinnedLocale.h"
#include "ui/LabelControl.h"

using namespace Qt::Literals::StringLiterals;
using namespace ui;

// Numbers are spelt with "." here.
[[maybe_unused]] static const bool kLocalePinned = uitest::PinLocale("C.UTF-8");

namespace {

using uitest::FormHarness;

quotes::mnQuote Quote(const char* id, double bid, double ask) {
    return {id, bid, ask, 0, 0, 0};
}

std::vector<quotes::mnQuote> Quotes(double eurUsdBid, double usdJpyBid) {
    return {Quote("EURUSD", eurUsdBid, 1.2348), Quote("GBPUSD", 1.5, 1.5003),
            Quote("USDJPY", usdJpyBid, 109.9), Quote("USDCHF", 0.9, 0.9003)};
}

// Collects the regions of the paint events that reach the form.
class PaintRecorder : public QObject {
public:
    explicit PaintRecorder(QWidget* form)
        : m_form(form) {
        form->installEventFilter(this);
    }
    ~PaintRecorder() override { m_form->removeEventFilter(this); }

    int count() const { return m_count; }
    const QRegion& painted() const { return m_painted; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_form && event->type() == QEvent::Paint) {
            ++m_count;
            m_painted += static_cast<QPaintEvent*>(event)->region();
        }
        return false;
    }

private:
    QWidget* m_form;
    int m_count = 0;
    QRegion m_painted;
};

// Delivers every repaint asked for so far: an update is a posted request,
// which this sends at once, and the paint follows within it.
void FlushRepaints() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
}

QStringList Texts(FormHarness& harness, const QStringList& names) {
    QStringList texts;
    for (const QString& name : names) {
        const auto* label = harness.control<LabelControl>(name);
        texts << (label ? label->text() : QString());
    }
    return texts;
}

} // namespace

class RepaintTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void tickRepaintsOnlyChangedTexts_data();
    void tickRepaintsOnlyChangedTexts();
};

void RepaintTest::initTestCase() {
    QApplication::setApplicationName(QString::fromUtf16(uitest::kApplicationTitle));
}

void RepaintTest::tickRepaintsOnlyChangedTexts_data() {
    QTest::addColumn<double>("eurUsdBid");
    QTest::addColumn<double>("usdJpyBid");
    // The cells whose texts the tick changes: all that may be repainted.
    QTest::addColumn<QStringList>("changed");

    QTest::newRow("same answer") << 1.2345 << 109.87 << QStringList{};
    QTest::newRow("EURUSD bid moved")
        << 1.2347 << 109.87 << QStringList{u"labRate"_s, u"bid1"_s, u"ch1"_s};
    QTest::newRow("USDJPY bid moved") << 1.2345 << 110.02 << QStringList{u"bid3"_s, u"ch3"_s};
}

void RepaintTest::tickRepaintsOnlyChangedTexts() {
    QFETCH(double, eurUsdBid);
    QFETCH(double, usdJpyBid);
    QFETCH(QStringList, changed);

    FormHarness harness;
    harness.setAnswer(Quotes(1.2345, 109.87));
    QVERIFY(harness.start());
    auto* tick = harness.form().findChild<QTimer*>(u"Tick"_s);
    tick->stop();
    harness.form().show();
    QVERIFY(QTest::qWaitForWindowExposed(&harness.form()));
    // The board is painted only inside the rates shape.
    harness.form().ApplyRatesShape();
    // The first paints of the window and of the expanded shape go first.
    FlushRepaints();

    // Where the changed cells are, before and after: a cell that grows or
    // shrinks repaints both.
    QRegion allowed;
    const auto addCells = [&] {
        for (const QString& name : changed) {
            const auto* label = harness.control<LabelControl>(name);
            QVERIFY2(label, qPrintable(name));
            allowed += label->geometry();
        }
    };
    addCells();
    const QStringList textsBefore = Texts(harness, changed);

    PaintRecorder recorder(&harness.form());
    harness.setAnswer(Quotes(eurUsdBid, usdJpyBid));
    QMetaObject::invokeMethod(tick, "timeout");
    // The window takes its ticks queued.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    QCOMPARE(harness.requestCount(), std::size_t{5});
    FlushRepaints();
    if (changed.isEmpty()) {
        QCOMPARE(recorder.count(), 0);
        return;
    }
    const QStringList textsAfter = Texts(harness, changed);
    for (qsizetype i = 0; i < changed.size(); ++i)
        QVERIFY2(textsBefore[i] != textsAfter[i], qPrintable(changed[i]));
    addCells();
    QVERIFY(recorder.count() > 0);
    for (const QString& name : changed) {
        const QRect cell = harness.control<LabelControl>(name)->geometry();
        QVERIFY2(recorder.painted().contains(cell), qPrintable(name));
    }
    const QRegion outside = recorder.painted().subtracted(allowed);
    QVERIFY2(outside.isEmpty(), qPrintable(u"painted outside the changed cells: %1,%2 %3x%4"_s
                                               .arg(outside.boundingRect().x())
                                               .arg(outside.boundingRect().y())
                                               .arg(outside.boundingRect().width())
                                               .arg(outside.boundingRect().height())));
}

QTEST_MAIN(RepaintTest)
#include "RepaintTest.moc"
