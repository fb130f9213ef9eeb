// What a refresh cycle repaints: nothing when the answer brings the same
// texts, and only the cells whose texts changed otherwise. Paint events of
// the real form are recorded while its own Tick timer fires against a quote
// server on loopback.

#include <QApplication>
#include <QPaintEvent>
#include <QTest>
#include <QTimer>

#include "tests/ui/support/FormHarness.h"
#include "ui/LabelControl.h"

using namespace Qt::Literals::StringLiterals;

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
    // The cells whose texts the tick changes, and those it leaves as they were.
    QTest::addColumn<QStringList>("changed");
    QTest::addColumn<QStringList>("unchanged");

    const QStringList everyCell = {u"labRate"_s,  u"labPair1"_s, u"bid1"_s, u"ask1"_s, u"ch1"_s,
                                   u"labpair3"_s, u"bid3"_s,     u"ch3"_s,  u"bid2"_s};
    QTest::newRow("same answer") << 1.2345 << 109.87 << QStringList{} << everyCell;
    QTest::newRow("EURUSD bid moved")
        << 1.2347 << 109.87 << QStringList{u"labRate"_s, u"bid1"_s, u"ch1"_s}
        << QStringList{u"labPair1"_s, u"ask1"_s, u"bid2"_s, u"bid3"_s, u"ch3"_s};
    QTest::newRow("USDJPY bid moved")
        << 1.2345 << 110.02 << QStringList{u"bid3"_s, u"ch3"_s}
        << QStringList{u"labRate"_s, u"bid1"_s, u"ch1"_s, u"labpair3"_s, u"bid2"_s};
}

void RepaintTest::tickRepaintsOnlyChangedTexts() {
    QFETCH(double, eurUsdBid);
    QFETCH(double, usdJpyBid);
    QFETCH(QStringList, changed);
    QFETCH(QStringList, unchanged);

    FormHarness harness;
    harness.setAnswer(Quotes(1.2345, 109.87));
    QVERIFY(harness.start());
    auto* tick = harness.form().findChild<QTimer*>(u"Tick"_s);
    tick->stop();
    harness.form().show();
    QVERIFY(QTest::qWaitForWindowExposed(&harness.form()));
    // The board is painted only inside the rates shape.
    harness.form().ApplyRatesShape();
    // Lets the first paints of the window and of the expanded shape pass.
    QTest::qWait(200);

    const auto geometry = [&harness](const QString& name) {
        const auto* label = harness.control<LabelControl>(name);
        return label ? label->geometry() : QRect();
    };
    PaintRecorder recorder(&harness.form());
    harness.setAnswer(Quotes(eurUsdBid, usdJpyBid));
    QMetaObject::invokeMethod(tick, "timeout");
    QCOMPARE(harness.requestCount(), std::size_t{5});
    if (changed.isEmpty()) {
        // Long enough for a repaint that was asked for to arrive.
        QTest::qWait(200);
        QCOMPARE(recorder.count(), 0);
        return;
    }
    QTRY_VERIFY(recorder.count() > 0);
    QTest::qWait(50);
    for (const QString& name : changed) {
        QVERIFY2(!geometry(name).isEmpty(), qPrintable(name));
        QVERIFY2(recorder.painted().contains(geometry(name)), qPrintable(name));
    }
    for (const QString& name : unchanged) {
        QVERIFY2(!geometry(name).isEmpty(), qPrintable(name));
        QVERIFY2(!recorder.painted().intersects(geometry(name)), qPrintable(name));
    }
}

QTEST_MAIN(RepaintTest)
#include "RepaintTest.moc"
