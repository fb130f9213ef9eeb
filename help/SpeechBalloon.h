#pragma once

#include <QRect>
#include <QString>
#include <QWidget>

namespace help {

// The speech balloon: a rounded box with a tail towards the character's head,
// the text word-wrapped inside. It floats on top like the character.
class SpeechBalloon : public QWidget {
    Q_OBJECT

public:
    SpeechBalloon();

    // Takes the text and places the balloon over the character (its window
    // rectangle, screen coordinates) with the tail towards its head; below
    // the character when there is no room above. It stays inside the screen.
    void SetText(const QString& text);
    void Follow(const QRect& character, const QRect& screen);
    QString Text() const;
    bool TailPointsDown() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRect TextRect() const;

    QString m_text;
    QSize m_textSize;
    bool m_tailDown = true;
    int m_tailX = 0;
};

} // namespace help
