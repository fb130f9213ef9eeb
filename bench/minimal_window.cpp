// The floor of the window's start and memory figures: the least a Qt 6
// Widgets program does to show one frameless window of the converter's size
// and place, painted in one colour.
//
// Built a second time as text_curl_window (CC_FLOOR_TEXT_AND_CURL): the same
// window plus what any window of this kind cannot do without, libcurl
// initialised with one easy handle (it loads and initialises OpenSSL and
// GnuTLS) and one line of text in the design's sans-serif font (fontconfig,
// FreeType, HarfBuzz). The converter's start and memory are also given
// beside it, to tell its own costs from those of its libraries.

#include <QApplication>
#include <QPainter>
#include <QWidget>

#ifdef CC_FLOOR_TEXT_AND_CURL
#include <curl/curl.h>
#endif

namespace {

class MinimalWindow : public QWidget {
public:
    MinimalWindow()
        : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint) {
        setFixedSize(1226, 969);
        move(62, 33);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::lightGray);
#ifdef CC_FLOOR_TEXT_AND_CURL
        painter.drawText(191, 234, QStringLiteral("1 EUR = 1.0847 USD"));
#endif
    }
};

} // namespace

int main(int argc, char* argv[]) {
#ifdef CC_FLOOR_TEXT_AND_CURL
    curl_global_init(CURL_GLOBAL_DEFAULT);
    CURL* curl = curl_easy_init();
#endif
    QApplication application(argc, argv);
    MinimalWindow window;
#ifdef CC_FLOOR_TEXT_AND_CURL
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(15);
    window.setFont(font);
    // Loaded before the map, as a window that lays out its texts must.
    (void)window.fontMetrics().height();
#endif
    window.show();
    const int status = QApplication::exec();
#ifdef CC_FLOOR_TEXT_AND_CURL
    curl_easy_cleanup(curl);
    curl_global_cleanup();
#endif
    return status;
}
