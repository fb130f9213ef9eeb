/*
 * Builds a modal dialog from the challenge, runs it and turns its two fields into credentials. The
 * address of whoever asks decides both the wording and whether the warning about an unencrypted
 * password appears.
 */
#include "ui/LoginDialog.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QUrl>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace ui {

namespace {

// Texts from the server are shown as plain text, never as markup.
QLabel* PlainLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    // By default QLabel guesses the format from the text, so a realm containing tags would be
    // rendered as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

} // namespace

std::optional<quotes::Credentials> AskForCredentials(const quotes::AuthChallenge& challenge,
                                                     QWidget* parent) {
    // What the password travels to: the proxy for a proxy's login, else the
    // server. Its scheme says whether the password is encrypted on the way.
    const QUrl url(QString::fromStdString(challenge.proxy ? challenge.proxyUrl : challenge.url));
    // Without any user part: that may hold a password.
    const QString where = url.adjusted(QUrl::RemoveUserInfo | QUrl::RemovePath | QUrl::RemoveQuery |
                                       QUrl::RemoveFragment)
                              .toString();

    // The dialog lives on the stack and owns its widgets, so the password field is destroyed with
    // it on every way out.
    QDialog dialog(parent);
    dialog.setObjectName(u"loginDialog"_s);
    dialog.setWindowTitle(QApplication::applicationName());
    auto* layout = new QVBoxLayout(&dialog);
    // A proxy's address may be empty, and the sentence then leaves it out; a server is always
    // named by what remains of its URL.
    QString asking;
    if (!challenge.proxy)
        asking = u"The price server %1 asks for a user name and password."_s.arg(where);
    else if (!where.isEmpty())
        asking = u"The proxy %1 asks for a user name and password."_s.arg(where);
    else
        asking = u"The proxy asks for a user name and password."_s;
    layout->addWidget(PlainLabel(asking, &dialog));
    if (!challenge.realm.empty())
        layout->addWidget(
            PlainLabel(u"Realm: %1"_s.arg(QString::fromStdString(challenge.realm)), &dialog));
    // Anything but https brings the warning. An empty proxy URL has an empty scheme, so a proxy of
    // unknown address is treated as unencrypted too.
    if (url.scheme().compare(u"https"_s, Qt::CaseInsensitive) != 0) {
        QLabel* warning = PlainLabel(
            u"This connection is not encrypted: the password will travel as plain text."_s,
            &dialog);
        warning->setObjectName(u"unencryptedWarning"_s);
        layout->addWidget(warning);
    }
    // Created without a parent: addLayout below hands it to the dialog's layout.
    auto* form = new QFormLayout;
    auto* userName = new QLineEdit(&dialog);
    userName->setObjectName(u"userName"_s);
    auto* password = new QLineEdit(&dialog);
    password->setObjectName(u"password"_s);
    password->setEchoMode(QLineEdit::Password);
    form->addRow(u"User name:"_s, userName);
    form->addRow(u"Password:"_s, password);
    layout->addLayout(form);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);

    // exec() runs its own event loop until the dialog closes; Escape and the window's close button
    // count as a cancel.
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    // OK with empty fields still returns credentials, holding empty strings; only a cancel gives
    // nullopt. The text is converted to UTF-8.
    return quotes::Credentials{userName->text().toStdString(), password->text().toStdString()};
}

} // namespace ui
