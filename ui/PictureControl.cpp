#include "ui/PictureControl.h"

#include <utility>

#include <QPaintEngine>
#include <QPainter>

namespace ui {

namespace {

// Above this device pixel ratio the twice-size picture looks better than the
// picture enlarged, even where it has to be reduced a little.
constexpr qreal kHighDensityFrom = 1.0;

// The device pixel ratio of what the painter really draws on: the backing
// store or an image given to QWidget::render(), not the widget it was opened
// on.
qreal DevicePixelRatio(const QPainter& painter) {
    if (const QPaintEngine* engine = painter.paintEngine(); engine && engine->paintDevice())
        return engine->paintDevice()->devicePixelRatio();
    return painter.device() ? painter.device()->devicePixelRatio() : 1.0;
}

} // namespace

PictureControl::PictureControl(QWidget* surface)
    : GraphicControl(surface) {}

void PictureControl::Variant::set(const QImage& image) {
    picture = image;
    unprepare();
}

void PictureControl::Variant::unprepare() {
    drawn = QImage();
    prepared = false;
}

const QImage& PictureControl::Variant::forPainting(bool transparent) {
    if (!prepared) {
        prepared = true;
        if (!transparent) {
            switch (picture.format()) {
            case QImage::Format_RGB32:
            case QImage::Format_ARGB32_Premultiplied:
            case QImage::Format_RGB888:
                break;
            default:
                drawn = picture.convertToFormat(QImage::Format_RGB32);
            }
        } else {
            const QRgb key = picture.pixel(0, picture.height() - 1);
            QImage keyed = picture.convertToFormat(QImage::Format_ARGB32);
            for (int y = 0; y < keyed.height(); ++y) {
                auto* line = reinterpret_cast<QRgb*>(keyed.scanLine(y));
                for (int x = 0; x < keyed.width(); ++x) {
                    if (line[x] == key)
                        line[x] = qRgba(0, 0, 0, 0);
                }
            }
            // The format the painter blends without converting on every paint.
            drawn = keyed.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        }
    }
    return drawn.isNull() ? picture : drawn;
}

void PictureControl::setPicture(const QImage& picture) {
    m_normal.set(picture);
    m_highDensity.set(QImage());
    m_highDensityLoader = nullptr;
    m_highDensityLoaded = false;
    if (m_autoSize)
        resize(picture.size());
    invalidate();
}

void PictureControl::setHighDensityLoader(HighDensityLoader loader) {
    m_highDensityLoader = std::move(loader);
    m_highDensity.set(QImage());
    m_highDensityLoaded = false;
    invalidate();
}

void PictureControl::setTransparent(bool transparent) {
    if (transparent == m_transparent)
        return;
    m_transparent = transparent;
    m_normal.unprepare();
    m_highDensity.unprepare();
    invalidate();
}

void PictureControl::setAutoSize(bool autoSize) {
    m_autoSize = autoSize;
    if (m_autoSize && !m_normal.picture.isNull())
        resize(m_normal.picture.size());
}

QColor PictureControl::keyColor() const {
    const QImage& picture = m_normal.picture;
    if (picture.isNull())
        return {};
    return picture.pixelColor(0, picture.height() - 1);
}

PictureControl::Variant& PictureControl::variantFor(const QPainter& painter) const {
    if (!m_highDensityLoader || DevicePixelRatio(painter) <= kHighDensityFrom)
        return m_normal;
    if (!m_highDensityLoaded) {
        m_highDensityLoaded = true;
        QImage picture = m_highDensityLoader();
        // Only a picture of exactly twice the size lines up with the control.
        if (!picture.isNull() && picture.size() == m_normal.picture.size() * 2) {
            picture.setDevicePixelRatio(2);
            m_highDensity.set(picture);
        }
    }
    return m_highDensity.picture.isNull() ? m_normal : m_highDensity;
}

void PictureControl::paint(QPainter& painter) const {
    if (m_normal.picture.isNull())
        return;
    Variant& variant = variantFor(painter);
    const QImage& drawn = variant.forPainting(m_transparent);
    // The part within the control, in the picture's own pixels.
    const qreal ratio = drawn.devicePixelRatio();
    const QSize shown = (QSizeF(size()) * ratio).toSize().boundedTo(drawn.size());
    painter.drawImage(QPointF(pos()), drawn, QRectF(QPointF(0, 0), QSizeF(shown)));
}

} // namespace ui
