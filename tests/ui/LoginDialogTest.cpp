// The login dialog names the one that asks for the password and warns when
// the password would travel to it unencrypted: the proxy for a proxy's
// login, whatever the endpoint's scheme, and the server for the server's.

#include "ui/LoginDialog.h"

#include <QDialog>
#include <QLabel>
#include <QtTest>

#include "tests/ui/support/ModalResponder.h"

using namespace Qt::Literals::StringLiterals;
using namespace ui;
using uitest::ModalResponder;

class LoginDialogTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void namesTheOneAskingAndWarnsByItsScheme_data();
    void namesTheOneAskingAndWarnsByItsScheme();
};

void LoginDialogTest::namesTheOneAskingAndWarnsByItsScheme_data() {
    QTest::addColumn<bool>("proxy");
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("proxyUrl");
    QTest::addColumn<QString>("asking");
    QTest::addColumn<bool>("warned");

    const QString server = u"The price server %1 asks for a user name and password."_s;
    const QString proxy = u"The proxy %1 asks for a user name and password."_s;
    QTest::newRow("server over http")
        << false << u"http://quotes.example:8080/prices.asmx"_s << QString()
        << server.arg(u"http://quotes.example:8080"_s) << true;
    // The server asks here although an http proxy is set, so a warning would mean that the proxy's
    // scheme was looked at for a server's login.
    QTest::newRow("server over https")
        << false << u"https://quotes.example/prices.asmx"_s << u"http://relay.example:3128"_s
        << server.arg(u"https://quotes.example"_s) << false;
    QTest::newRow("http proxy for an https endpoint")
        << true << u"https://quotes.example/prices.asmx"_s << u"http://relay.example:3128"_s
        << proxy.arg(u"http://relay.example:3128"_s) << true;
    QTest::newRow("https proxy for an http endpoint")
        << true << u"http://quotes.example/prices.asmx"_s << u"https://relay.example:3129"_s
        << proxy.arg(u"https://relay.example:3129"_s) << false;
    // Without a proxy address the sentence leaves the name out, and the warning is still expected:
    // the https endpoint does not vouch for the way to the proxy.
    QTest::newRow("proxy not known") << true << u"https://quotes.example/prices.asmx"_s << QString()
                                     << u"The proxy asks for a user name and password."_s << true;
}

void LoginDialogTest::namesTheOneAskingAndWarnsByItsScheme() {
    QFETCH(bool, proxy);
    QFETCH(QString, url);
    QFETCH(QString, proxyUrl);
    QFETCH(QString, asking);
    QFETCH(bool, warned);

    ModalResponder responder;
    QStringList texts;
    bool warning = false;
    // Labels are read while the dialog is up, and the comparisons wait until AskForCredentials has
    // returned, because a failing QVERIFY in the lambda would leave only the lambda.
    responder.setDialogAnswer([&](QWidget* dialog) {
        for (const QLabel* label : dialog->findChildren<QLabel*>())
            texts << label->text();
        warning = dialog->findChild<QLabel*>(u"unencryptedWarning"_s) != nullptr;
        // Rejecting ends the dialog the way Cancel does, hence the empty result expected below.
        static_cast<QDialog*>(dialog)->reject();
    });
    const quotes::AuthChallenge challenge{url.toStdString(), "relay", proxy,
                                          proxyUrl.toStdString()};
    QVERIFY(!AskForCredentials(challenge, nullptr));
    // One dialog exactly: with none, texts and warning would hold just their initial values.
    QCOMPARE(responder.seen().size(), 1);
    QVERIFY2(texts.contains(asking), qPrintable(texts.join(u" | "_s)));
    QVERIFY(texts.contains(u"Realm: relay"_s));
    QCOMPARE(warning, warned);
}

QTEST_MAIN(LoginDialogTest)
#include "LoginDialogTest.moc"
