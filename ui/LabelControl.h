#pragma once

#include <QColor>
#include <QFont>

#include "ui/GraphicControl.h"

namespace ui {

// One line of left-aligned text. With auto-size on, the control takes the
// size of its text and grows to the right from its left edge; otherwise it
// keeps its size and cuts the text at its edges. A transparent label draws
// only its text; an opaque one first fills its rectangle with the surface's
// background colour.
class LabelControl : public GraphicControl {
    Q_OBJECT

public:
    explicit LabelControl(QWidget* surface);

    QString text() const { return m_text; }
    void setText(const QString& text);

    QFont font() const { return m_font; }
    void setFont(const QFont& font);

    QColor color() const { return m_color; }
    void setColor(const QColor& color);

    bool isTransparent() const { return m_transparent; }
    void setTransparent(bool transparent);

    bool autoSize() const { return m_autoSize; }
    void setAutoSize(bool autoSize);

    // The widest an auto-sized label grows, 0 for no limit. A text wider
    // than that is drawn cut short with an ellipsis; its accessible name
    // stays whole.
    int maximumWidth() const { return m_maximumWidth; }
    void setMaximumWidth(int width);
    bool isElided() const;

    // The text, unless a name was given.
    QString accessibleName() const override;

    void paint(QPainter& painter) const override;

private:
    void adjustSize();

    QString m_text;
    QFont m_font;
    QColor m_color = Qt::black;
    bool m_transparent = false;
    bool m_autoSize = false;
    int m_maximumWidth = 0;
};

} // namespace ui
