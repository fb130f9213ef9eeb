#include "ui/PictureControl.h"

#include <QPainter>

PictureControl::PictureControl(QWidget* surface)
    : GraphicControl(surface) {}

void PictureControl::setPicture(const QImage& picture) {
    m_picture = picture;
    m_drawn = QPixmap();
    m_prepared = false;
    if (m_autoSize)
        resize(m_picture.size());
    invalidate();
}

void PictureControl::setTransparent(bool transparent) {
    if (transparent == m_transparent)
        return;
    m_transparent = transparent;
    m_drawn = QPixmap();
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
    if (!m_prepared)
        prepare();
    if (m_drawn.isNull())
        return;
    const QRect source(QPoint(0, 0), size().boundedTo(m_drawn.size()));
    painter.drawPixmap(pos(), m_drawn, source);
}

// The key colour is knocked out when the picture is transparent.
void PictureControl::prepare() const {
    m_prepared = true;
    if (m_picture.isNull()) {
        m_drawn = QPixmap();
        return;
    }
    if (!m_transparent) {
        m_drawn = QPixmap::fromImage(m_picture);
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
    m_drawn = QPixmap::fromImage(keyed);
}
