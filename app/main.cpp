#include <QApplication>

#include "ui/uMainCurrencyConverter.h"

using namespace Qt::Literals::StringLiterals;

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    // The application title captions the taskbar entry and the message boxes;
    // the window's own caption differs from it in the case of one letter.
    QApplication::setApplicationName(u"Zorvel currency Converter"_s);

    TmainFormCurrencyConverter mainFormCurrencyConverter;
    mainFormCurrencyConverter.show();
    return QApplication::exec();
}
