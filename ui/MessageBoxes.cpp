#include "ui/MessageBoxes.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>

#include "rates/QuoteBook.h"

using namespace Qt::Literals::StringLiterals;

namespace ui {

namespace MessageBoxes {

namespace {

// Of the message's own text size, for the line that says why.
constexpr qreal kInformativeTextScale = 0.85;

void Show(QMessageBox::Icon icon, const QString& text, const QString& informativeText = {}) {
    // No parent: the box is centred on the screen, not on the window, and
    // shows even while the window is not yet (or never) visible.
    QMessageBox box(icon, QApplication::applicationName(), text, QMessageBox::Ok);
    if (!informativeText.isEmpty()) {
        box.setInformativeText(informativeText);
        // The server's text: never read as markup, whose links the box
        // would open. Qt makes the informative line smaller on macOS only.
        if (auto* label = box.findChild<QLabel*>(u"qt_msgbox_informativelabel"_s)) {
            label->setTextFormat(Qt::PlainText);
            QFont font = label->font();
            if (font.pointSizeF() > 0)
                font.setPointSizeF(font.pointSizeF() * kInformativeTextScale);
            else
                font.setPixelSize(qRound(font.pixelSize() * kInformativeTextScale));
            label->setFont(font);
        }
    }
    box.exec();
}

} // namespace

void ShowConnectionMessage(const QString& cause) {
    Show(QMessageBox::NoIcon, QString::fromStdString(rates::ConnectionMessage()), cause);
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
