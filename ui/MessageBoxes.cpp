#include "ui/MessageBoxes.h"

#include <QApplication>
#include <QMessageBox>

#include "rates/QuoteBook.h"

namespace ui {

namespace MessageBoxes {

namespace {

void Show(QMessageBox::Icon icon, const QString& text) {
    // No parent: the box is centred on the screen, not on the window, and
    // shows even while the window is not yet (or never) visible.
    QMessageBox box(icon, QApplication::applicationName(), text, QMessageBox::Ok);
    box.exec();
}

} // namespace

void ShowConnectionMessage() {
    Show(QMessageBox::NoIcon, QString::fromStdString(rates::ConnectionMessage()));
}

void ShowErrorBox(const QString& message) {
    Show(QMessageBox::Critical, ErrorBoxText(message));
}

QString ErrorBoxText(const QString& message) {
    if (!message.isEmpty() && message.back() > QChar(u'.'))
        return message + u'.';
    return message;
}

} // namespace MessageBoxes

} // namespace ui
