#include "ui/StartupSplash.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QTimer>
#include <QWindow>

#include "ui/DesignFonts.h"
#include "ui/FormDesign.h"
#include "ui/HighDensityPictures.h"
#include "ui/JpegResource.h"
#include "ui/PictureResources.h"
#include "ui/WindowShape.h"

using namespace Qt::Literals::StringLiterals;

namespace ui {

namespace {

// Where the rate sentence stands on the card, and how it is written.
constexpr QPoint kMessagePosition(191, 219);
constexpr int kMessagePixels = 15;
constexpr QRgb kSilver = 0xC0C0C0;
// How long showing waits for the window system to expose the window.
constexpr qint64 kExposeWaitMs = 500;

} // namespace

StartupSplash::StartupSplash()
    : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    InitPictureResources();
    setObjectName(u"startupSplash"_s);
    // Not the window's caption: tools that look for the window by name must
    // not find this in its place.
    setWindowTitle(QApplication::applicationName() + u" \u2014 connecting"_s);
    setAttribute(Qt::WA_ShowWithoutActivating);
    // Transparent outside the card, as the window is: the mask alone does
    // not cut it on Wayland.
    setAttribute(Qt::WA_TranslucentBackground);
    const QRegion shape = WindowShape::RegionFromMask(QImage(u":/pictures/mask.bmp"_s));
    const QRect card = shape.boundingRect();
    m_origin = card.topLeft();
    m_card = LoadJpegResource(u"SPLASH"_s).copy(card);
    setFixedSize(card.size());
    move(FormDesign::kPosition + m_origin);
    setMask(shape.translated(-m_origin));
    qApp->installEventFilter(this);
}

StartupSplash::~StartupSplash() {
    qApp->removeEventFilter(this);
}

void StartupSplash::showNow() {
    show();
    // A Wayland surface is drawn only once the compositor has configured
    // it, which takes a round trip through the event loop; an X window
    // is exposed at once.
    QElapsedTimer waited;
    waited.start();
    while (!windowHandle()->isExposed() && waited.elapsed() < kExposeWaitMs)
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 10);
    repaint();
    QApplication::sync();
}

const QImage& StartupSplash::card(qreal ratio) {
    if (ratio <= 1)
        return m_card;
    if (!m_highDensityLoaded) {
        m_highDensityLoaded = true;
        const QImage background = HighDensityPictures::JpegLoader(u"SPLASH"_s)();
        const QRect twice(m_origin * 2, m_card.size() * 2);
        if (background.rect().contains(twice)) {
            m_highDensityCard = background.copy(twice);
            m_highDensityCard.setDevicePixelRatio(2);
        }
    }
    return m_highDensityCard.isNull() ? m_card : m_highDensityCard;
}

void StartupSplash::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setClipRegion(mask());
    painter.drawImage(0, 0, card(devicePixelRatio()));
    painter.setFont(DesignFonts::Arial(kMessagePixels));
    painter.setPen(QColor(kSilver));
    const QPoint at = kMessagePosition - m_origin;
    painter.drawText(QRect(at, QSize(width() - at.x(), 20)), Qt::AlignLeft | Qt::AlignTop,
                     QString::fromUtf16(kMessage));
}

// A message box or a login dialog takes its place at once; the window,
// which appears exactly over it, replaces it through finish().
bool StartupSplash::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Show && watched != this && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->windowType() == Qt::Dialog)
        hide();
    return false;
}

void StartupSplash::finish() {
    // Once the window has painted under it, so nothing shows in between.
    QTimer::singleShot(kFinishDelayMs, this, &QWidget::hide);
}

} // namespace ui
