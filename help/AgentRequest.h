#pragma once

#include <QMetaType>
#include <QPoint>
#include <QString>

namespace help {

enum class RequestKind { Show, Hide, Move, Speak, Play };

// One queued call on a character, as made; the player carries them out one
// after the other.
struct AgentRequest {
    int id = 0;
    RequestKind kind = RequestKind::Play;
    bool fast = false; // Show, Hide: without their animation
    QPoint target;     // Move: where the hot spot goes, in screen coordinates
    int speed = 0;     // Move: the caller's duration in milliseconds
    QString text;      // Speak
    QString url;       // Speak: accepted and not used, as nothing is spoken aloud
    QString animation; // Play
};

QString KindName(RequestKind kind);

} // namespace help

Q_DECLARE_METATYPE(help::AgentRequest)
