#pragma once

#include <QImage>

#include "ui/GraphicControl.h"

// A picture drawn at the control's top-left corner and cut at its edges.
// A transparent picture leaves out every pixel that has the colour of its
// own bottom-left pixel (the key colour). With auto-size on, the control
// takes the size of each picture it is given.
class PictureControl : public GraphicControl {
    Q_OBJECT

public:
    explicit PictureControl(QWidget* surface);

    const QImage& picture() const { return m_picture; }
    void setPicture(const QImage& picture);

    bool isTransparent() const { return m_transparent; }
    void setTransparent(bool transparent);

    bool autoSize() const { return m_autoSize; }
    void setAutoSize(bool autoSize);

    // The colour left out of a transparent picture; invalid without a picture.
    QColor keyColor() const;

    void paint(QPainter& painter) const override;

private:
    // Builds, on the first paint after a change, what paint() draws:
    // pictures that are never shown (the over and pressed pictures of a
    // button) cost no conversion.
    void prepare() const;

    QImage m_picture;
    // The keyed copy of a transparent picture, or the converted copy of an
    // opaque one the painter cannot draw as it is (a 1-bit mask). The
    // pictures in true colour are drawn as they are: a converted copy of the
    // background alone would hold 2 MB for the life of the window.
    mutable QImage m_drawn;
    mutable bool m_prepared = false;
    bool m_transparent = false;
    bool m_autoSize = false;
};
