/*
 * Looks up a control's design rectangle by name in a table fixed at compile time. DesignRect()
 * goes through the table in order and returns the first entry whose name matches exactly,
 * including case.
 */
#include "tests/ui/support/DesignRects.h"

#include <array>

using namespace Qt::Literals::StringLiterals;

namespace uitest {

namespace {

struct Entry {
    QStringView name;
    QRect rect;
};

// Each rectangle is x, y, width, height, so imaCloser covers x 505 to 533 and y 19 to 47. The
// names are views of string literals, which live as long as the program, and the array takes its
// length from the entries.
constexpr std::array kDesign{
    Entry{u"imaBackGround", {0, 0, 800, 600}},
    Entry{u"imaSwapUp", {417, 184, 109, 36}},
    Entry{u"imaSwapOver", {417, 184, 109, 36}},
    Entry{u"imaSwapDown", {417, 184, 109, 36}},
    Entry{u"imaConvertUp", {417, 227, 109, 36}},
    Entry{u"imaConvertOver", {417, 227, 109, 36}},
    Entry{u"imaConvertDown", {417, 227, 109, 36}},
    Entry{u"imaCloser", {505, 19, 29, 29}},
    Entry{u"imaCloserOver", {505, 19, 29, 29}},
    Entry{u"imaMask", {88, 600, 556, 340}},
    Entry{u"imaMaskWithRates", {384, 328, 800, 600}},
    Entry{u"imaRight", {487, 288, 48, 12}},
    Entry{u"imaLeft", {485, 288, 48, 12}},
    Entry{u"labRate", {191, 219, 130, 17}},
    // The room the source line may take, up to the convert button.
    Entry{u"labRateSource", {191, 238, 226, 11}},
    Entry{u"Label2", {272, 80, 134, 19}},
    Entry{u"Label3", {313, 120, 90, 19}},
    Entry{u"Label4", {125, 195, 59, 19}},
    Entry{u"Label5", {114, 163, 70, 19}},
    Entry{u"ediFromValue", {193, 158, 146, 24}},
    Entry{u"ediResultValue", {193, 189, 147, 24}},
    Entry{u"comboFromCurrency", {415, 76, 80, 24}},
    Entry{u"comboIntoCurrency", {415, 117, 80, 24}},
    Entry{u"Button1", {8, 8, 233, 81}},
    Entry{u"Button2", {64, 240, 113, 89}},
};

} // namespace

QRect DesignRect(QStringView name) {
    for (const Entry& entry : kDesign) {
        if (entry.name == name)
            return entry.rect;
    }
    return {};
}

} // namespace uitest
