// Prints where the design table puts controls of the window on the screen,
// the window at its design place: for each control named, the centre of its
// rectangle as "X Y" in logical pixels, or with --rect the rectangle as
// "LEFT TOP WIDTH HEIGHT". Pictures that take their stored picture's size
// take it from the picture. Scripts that drive the real window (scripts/run)
// click where the design has its controls.
#include <cstdlib>
#include <iostream>

#include <QByteArrayView>
#include <QImageReader>
#include <QString>

#include "ui/FormDesign.h"

using namespace Qt::Literals::StringLiterals;
namespace FormDesign = ui::FormDesign;

namespace {

const FormDesign::Control* Find(const QString& name) {
    for (const FormDesign::Control& control : FormDesign::Controls()) {
        if (control.name == name)
            return &control;
    }
    return nullptr;
}

} // namespace

int main(int argc, char* argv[]) {
    Q_INIT_RESOURCE(resources);
    const bool rectangles = argc > 1 && QByteArrayView(argv[1]) == "--rect";
    const int first = rectangles ? 2 : 1;
    if (argc <= first) {
        std::cerr << "Usage: design-query [--rect] CONTROL...\n"
                     "Prints the screen point at the centre of each named control of the "
                     "window's design, or with --rect its rectangle on the screen.\n";
        return EXIT_FAILURE;
    }
    for (int i = first; i < argc; ++i) {
        const QString name = QString::fromLocal8Bit(argv[i]);
        const FormDesign::Control* control = Find(name);
        if (control == nullptr) {
            std::cerr << "design-query: the design has no control " << argv[i] << '\n';
            return EXIT_FAILURE;
        }
        QRect rect = control->rect;
        if (control->autoSize && !control->picture.isEmpty()) {
            const QSize size = QImageReader(u":/pictures/"_s + control->picture).size();
            if (!size.isValid()) {
                std::cerr << "design-query: cannot read the picture of " << argv[i] << '\n';
                return EXIT_FAILURE;
            }
            rect.setSize(size);
        }
        if (rect.isEmpty()) {
            std::cerr << "design-query: " << argv[i] << " has no size in the design\n";
            return EXIT_FAILURE;
        }
        rect.translate(FormDesign::kPosition);
        if (rectangles) {
            std::cout << rect.left() << ' ' << rect.top() << ' ' << rect.width() << ' '
                      << rect.height() << '\n';
        } else {
            std::cout << rect.center().x() << ' ' << rect.center().y() << '\n';
        }
    }
    return EXIT_SUCCESS;
}
