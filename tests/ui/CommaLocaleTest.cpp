// The window run on purpose under a locale whose decimal separator is ","
// (German, built with localedef into a private folder before the
// application starts): every number it writes and reads carries the comma,
// the quote server's "." prices included, and so after a locale-change
// event announces new regional settings. A change of the regional settings
// themselves is played by a system locale of the test's own. Every modal box
// is answered at once and reported, so that a broken separator fails the
// test at once instead of leaving it waiting on a box.

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QtCore/private/qlocale_p.h>

#include "tests/ui/support/FormHarness.h"
#include "tests/ui/support/ModalResponder.h"
#include "ui/LabelControl.h"

using namespace Qt::Literals::StringLiterals;
using namespace ui;

namespace {

using uitest::FormHarness;
using uitest::ModalResponder;

// Only the EURUSD bid varies, so a test can call this twice to produce a known rate change. The
// USDJPY bid stays at 109.87, the figure the conversion results are worked out from.
std::vector<quotes::mnQuote> Quotes(double eurUsdBid = 1.2345) {
    return {{"EURUSD", eurUsdBid, 1.2348, 0, 0, 0}, {"USDJPY", 109.87, 109.9, 0, 0, 0}};
}

constexpr QPoint kConvertButton(470, 245);
constexpr QPoint kBackground(330, 30);

QString Text(FormHarness& harness, const QString& label) {
    const auto* control = harness.form().findChild<LabelControl*>(label);
    return control ? control->text() : u"<none>"_s;
}

// Emits the stopped timer's signal by name. The form's reaction is queued, so the posted
// meta-calls are delivered here; without that the caller would compare labels from before the
// refresh.
void FireTick(FormHarness& harness) {
    QMetaObject::invokeMethod(harness.form().findChild<QTimer*>(u"Tick"_s), "timeout");
    QCoreApplication::sendPostedEvents(&harness.form(), QEvent::MetaCall);
}

// The pointer goes to the background first, so that the move onto the button is a real change of
// position whatever an earlier step left behind.
void Convert(FormHarness& harness, const QString& amount) {
    harness.control<QLineEdit>(u"ediFromValue"_s)->setText(amount);
    QWidget* form = &harness.form();
    QTest::mouseMove(form, kBackground);
    QTest::mouseMove(form, kConvertButton);
    QTest::mousePress(form, Qt::LeftButton, {}, kConvertButton);
    QTest::mouseRelease(form, Qt::LeftButton, {}, kConvertButton);
}

// The regional settings with another decimal separator, from construction
// to destruction, as a platform reports them: QLocale::system() asks it.
class SwitchedSeparator final : public QSystemLocale {
public:
    explicit SwitchedSeparator(QString separator)
        : m_separator(std::move(separator)) {}
    QVariant query(QueryType type, QVariant in) const override {
        if (type == DecimalPoint)
            return m_separator;
        return QSystemLocale::query(type, std::move(in));
    }

private:
    QString m_separator;
};

void AnnounceLocaleChange(FormHarness& harness) {
    QEvent change(QEvent::LocaleChange);
    QApplication::sendEvent(&harness.form(), &change);
}

// Stops the timer once the form has started, which leaves refreshes to FireTick and keeps the
// quotes from changing in the middle of a comparison.
bool StartShown(FormHarness& harness) {
    if (!harness.start())
        return false;
    harness.form().findChild<QTimer*>(u"Tick"_s)->stop();
    harness.form().show();
    return QTest::qWaitForWindowExposed(&harness.form());
}

// Empty once the window is shown with no box opened; else what went wrong,
// with the texts of the boxes (answered at once) that a broken separator
// brings up.
QString StartProblem(FormHarness& harness, const ModalResponder& responder) {
    const bool shown = StartShown(harness);
    if (shown && responder.texts().isEmpty())
        return {};
    return (shown ? u"shown"_s : u"not shown"_s) + u", boxes: "_s +
           responder.texts().join(u" | "_s);
}

} // namespace

class CommaLocaleTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void numbersCarryTheComma();
    void conversion_data();
    void conversion();
    void announcedLocaleChangeKeepsTheComma();
    void changedSeparatorIsTakenAtTheChange();
};

// A failure here makes Qt Test skip the test functions, whose expected texts make sense only if
// the system separator really is a comma.
void CommaLocaleTest::initTestCase() {
    QApplication::setApplicationName(QString::fromUtf16(uitest::kApplicationTitle));
    QCOMPARE(QLocale::system().decimalPoint(), u","_s);
}

void CommaLocaleTest::numbersCarryTheComma() {
    FormHarness harness;
    harness.setAnswer(Quotes(1.2347));
    ModalResponder responder;
    QCOMPARE(StartProblem(harness, responder), QString());
    QCOMPARE(Text(harness, u"labRate"_s), u"1 EUR = 1,2347 USD"_s);
    harness.setAnswer(Quotes(1.2345));
    FireTick(harness);
    QCOMPARE(Text(harness, u"labRate"_s), u"1 EUR = 1,2345 USD"_s);
    QCOMPARE(Text(harness, u"bid1"_s), u"1,2345"_s);
    QCOMPARE(Text(harness, u"ask1"_s), u"1,2348"_s);
    QCOMPARE(Text(harness, u"ch1"_s), u"0,0002"_s);
    QCOMPARE(Text(harness, u"bid2"_s), u"109,87"_s);
    QCOMPARE(responder.texts(), QStringList());
}

// Amounts are multiplied by the USDJPY bid: 2 * 109.87 = 219.74 and 1.5 * 109.87 = 164.805. A
// comma on its own counts as zero and brings no error.
void CommaLocaleTest::conversion_data() {
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("result");
    QTest::addColumn<QString>("error");
    QTest::newRow("whole") << u"2"_s << u"219,74"_s << QString();
    QTest::newRow("comma") << u"1,5"_s << u"164,805"_s << QString();
    QTest::newRow("lone comma") << u","_s << u"0"_s << QString();
    QTest::newRow("a dot is not the separator")
        << u"1.5"_s << QString() << u"'1.5' is not a valid floating point value."_s;
}

void CommaLocaleTest::conversion() {
    QFETCH(QString, amount);
    QFETCH(QString, result);
    QFETCH(QString, error);
    FormHarness harness;
    harness.setAnswer(Quotes());
    harness.writeSettings("[General]\ncurfrom=14\ncurto=6\n"_ba); // USD to JPY, 109,87
    ModalResponder responder;
    QCOMPARE(StartProblem(harness, responder), QString());
    Convert(harness, amount);
    QCOMPARE(responder.texts(), error.isEmpty() ? QStringList() : QStringList{error});
    QCOMPARE(harness.control<QLineEdit>(u"ediResultValue"_s)->text(),
             result.isEmpty() ? u"0"_s : result);
}

// A locale-change event makes the window read the separator again; the
// system's is still ",".
void CommaLocaleTest::announcedLocaleChangeKeepsTheComma() {
    FormHarness harness;
    harness.setAnswer(Quotes());
    ModalResponder responder;
    QCOMPARE(StartProblem(harness, responder), QString());
    AnnounceLocaleChange(harness);
    harness.setAnswer(Quotes(1.5));
    FireTick(harness);
    QCOMPARE(Text(harness, u"labRate"_s), u"1 EUR = 1,5 USD"_s);
    QCOMPARE(Text(harness, u"ch1"_s), u"-0,2655"_s);
    Convert(harness, u"2,5"_s);
    QCOMPARE(responder.texts(), QStringList());
    QCOMPARE(harness.control<QLineEdit>(u"ediResultValue"_s)->text(), u"3,75"_s);
}

// The user switches the regional separator to "." while the window runs:
// from the announcement on, amounts typed with "." convert and numbers are
// written with it, and the comma is refused; switched back, the comma is
// taken again.
void CommaLocaleTest::changedSeparatorIsTakenAtTheChange() {
    FormHarness harness;
    harness.setAnswer(Quotes());
    ModalResponder responder;
    QCOMPARE(StartProblem(harness, responder), QString());
    auto* result = harness.control<QLineEdit>(u"ediResultValue"_s);
    harness.setAnswer(Quotes(1.5));
    {
        const SwitchedSeparator dot(u"."_s);
        QCOMPARE(QLocale::system().decimalPoint(), u"."_s);
        AnnounceLocaleChange(harness);
        Convert(harness, u"2.5"_s);
        QCOMPARE(responder.texts(), QStringList());
        QCOMPARE(result->text(), u"3.75"_s);
        QCOMPARE(Text(harness, u"labRate"_s), u"1 EUR = 1.5 USD"_s);
        Convert(harness, u"2,5"_s);
        QCOMPARE(responder.texts(), QStringList{u"'2,5' is not a valid floating point value."_s});
    }
    QCOMPARE(QLocale::system().decimalPoint(), u","_s);
    AnnounceLocaleChange(harness);
    Convert(harness, u"0,5"_s);
    QCOMPARE(responder.texts().size(), 1);
    QCOMPARE(result->text(), u"0,75"_s);
    QCOMPARE(Text(harness, u"labRate"_s), u"1 EUR = 1,5 USD"_s);
}

// The locale is built before QApplication reads it; without the locale
// data (package locales) the test cannot run and says so.
int main(int argc, char* argv[]) {
    // mkdtemp overwrites the six X characters in place, so after the call this string holds the
    // real folder name.
    std::string folder = (std::filesystem::temp_directory_path() / "comma-locale-XXXXXX").string();
    if (!mkdtemp(folder.data())) {
        std::cerr << "cannot make a folder for the locale\n";
        return EXIT_FAILURE;
    }
    const std::string command =
        "localedef -c -i de_DE -f UTF-8 '" + folder + "/de_DE.UTF-8' >/dev/null 2>&1";
    const int made = std::system(command.c_str());
    // Success is judged by the file that carries the separator, not by the exit status, because
    // localedef can report warnings through its status and still write the locale with -c.
    if (!std::filesystem::exists(std::filesystem::path(folder) / "de_DE.UTF-8" / "LC_NUMERIC")) {
        std::cerr << "localedef could not build de_DE.UTF-8 (package locales), status " << made
                  << '\n';
        return EXIT_FAILURE;
    }
    // LOCPATH makes the C library look in the private folder, and LC_ALL overrides any other
    // locale variable of the caller. Both must be set before QApplication is constructed, as it
    // takes the locale from the environment.
    qputenv("LOCPATH", QByteArray::fromStdString(folder));
    qputenv("LC_ALL", "de_DE.UTF-8");
    int status = EXIT_FAILURE;
    {
        // The inner block destroys the test and the application before the locale folder is
        // removed.
        QApplication application(argc, argv);
        CommaLocaleTest test;
        status = QTest::qExec(&test, argc, argv);
    }
    std::filesystem::remove_all(folder);
    return status;
}

#include "CommaLocaleTest.moc"
