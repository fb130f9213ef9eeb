// The floor of the window's start and memory figures: the least a Qt 6
// Widgets program does to show one frameless window of the converter's size
// and place, painted in one colour.

#include <QApplication>
#include <QPainter>
#include <QWidget>

namespace {

class MinimalWindow : public QWidget {
public:
    MinimalWindow()
        : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint) {
        setFixedSize(1226, 969);
        move(62, 33);
    }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Qt::lightGray); }
};

} // namespace

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    MinimalWindow window;
    window.show();
    return QApplication::exec();
}
