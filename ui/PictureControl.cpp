#include "ui/PictureControl.h"

#include <QPainter>

PictureControl::PictureControl(QWidget* surface)
    : GraphicControl(surface) {}

void PictureControl::setPicture(const QImage& picture) {
    m_picture = picture;
    m_drawn = QImage();
    m_prepared = false;
    if (m_autoSize)
        resize(m_picture.size());
    invalidate();
}

void PictureControl::setTransparent(bool transparent) {
    if (transparent == m_transparent)
        return;
    m_transparent = transparent;
    m_drawn = QImage();
    m_prepared = false;
    invalidate();
}

void PictureControl::setAutoSize(bool autoSize) {
    m_autoSize = autoSize;
    if (m_autoSize && !m_picture.isNull())
        resize(m_picture.size());
}

QColor PictureControl::keyColor() const {
    if (m_picture.isNull())
        return {};
    return m_picture.pixelColor(0, m_picture.height() - 1);
}

void PictureControl::paint(QPainter& painter) const {
    if (m_picture.isNull())
        return;
    if (!m_prepared)
        prepare();
    const QImage& drawn = m_drawn.isNull() ? m_picture : m_drawn;
    const QRect source(QPoint(0, 0), size().boundedTo(drawn.size()));
    painter.drawImage(pos(), drawn, source);
}

void PictureControl::prepare() const {
    m_prepared = true;
    if (!m_transparent) {
        switch (m_picture.format()) {
        case QImage::Format_RGB32:
        case QImage::Format_ARGB32_Premultiplied:
        case QImage::Format_RGB888:
            break;
        default:
            m_drawn = m_picture.convertToFormat(QImage::Format_RGB32);
        }
        return;
    }
    const QRgb key = keyColor().rgb();
    QImage keyed = m_picture.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < keyed.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(keyed.scanLine(y));
        for (int x = 0; x < keyed.width(); ++x) {
            if (line[x] == key)
                line[x] = qRgba(0, 0, 0, 0);
        }
    }
    // The format the painter blends without converting on every paint.
    m_drawn = keyed.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}
