#pragma once

#include <functional>

#include <QImage>

#include "ui/GraphicControl.h"

namespace ui {

// A picture drawn at the control's top-left corner and cut at its edges.
// A transparent picture leaves out every pixel that has the colour of its
// own bottom-left pixel (the key colour). With auto-size on, the control
// takes the size of each picture it is given.
class PictureControl : public GraphicControl {
    Q_OBJECT

public:
    // Returns the picture drawn at twice the size, or a null image.
    using HighDensityLoader = std::function<QImage()>;

    explicit PictureControl(QWidget* surface);

    const QImage& picture() const { return m_normal.picture; }
    // Also drops the twice-size picture of the previous picture.
    void setPicture(const QImage& picture);

    // Where the same picture drawn at twice the size comes from. It is
    // loaded on the first paint at a device pixel ratio above 1, so a screen
    // of ratio 1 never decodes it, and drawn instead of the picture from then
    // on at such ratios; the control's size, key rule and geometry stay
    // those of the picture.
    void setHighDensityLoader(HighDensityLoader loader);
    // The twice-size picture once loaded; null before or without one.
    const QImage& highDensityPicture() const { return m_highDensity.picture; }

    bool isTransparent() const { return m_transparent; }
    void setTransparent(bool transparent);

    bool autoSize() const { return m_autoSize; }
    void setAutoSize(bool autoSize);

    // The colour left out of a transparent picture; invalid without a picture.
    QColor keyColor() const;

    void paint(QPainter& painter) const override;

private:
    // A picture and what paint() draws of it, built on the first paint after
    // a change: pictures that are never shown (the over and pressed pictures
    // of a button) cost no conversion.
    struct Variant {
        QImage picture;
        // The keyed copy of a transparent picture, or the converted copy of an
        // opaque one the painter cannot draw as it is (a 1-bit mask). The
        // pictures in true colour are drawn as they are: a converted copy of
        // the background alone would hold 2 MB for the life of the window.
        QImage drawn;
        bool prepared = false;

        void set(const QImage& image);
        void unprepare();
        // What to draw, prepared on the first call after a change.
        const QImage& forPainting(bool transparent);
    };

    // The variant to draw at the painter's device pixel ratio, loading the
    // twice-size picture on the first paint that wants it.
    Variant& variantFor(const QPainter& painter) const;

    mutable Variant m_normal;
    mutable Variant m_highDensity;
    HighDensityLoader m_highDensityLoader;
    mutable bool m_highDensityLoaded = false;
    bool m_transparent = false;
    bool m_autoSize = false;
};

} // namespace ui
