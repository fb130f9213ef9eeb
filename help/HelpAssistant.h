#pragma once

#include <QPoint>
#include <QString>

#include "help/AgentControl.h"

namespace help {

class AssistantHost;
class ScriptPause;

// The help script: in help mode it calls up the character "Merlin", which
// greets the user, moves next to the arrows, points at them and opens the
// rates board (help variant), or credits the web team (credits variant).
// The character's requests are queued at once; the pauses let them play.
// Errors of the player (a broken character file, an unknown animation) are
// thrown as AgentError and stop the run at that call.
class HelpAssistant {
public:
    // clocks: the characters' time base; real time when empty.
    HelpAssistant(AssistantHost& host, ScriptPause& pause, ClockFactory clocks = {});

    void Run(bool credits);

    // The character file under a data directory; empty when the directory
    // text is empty. A missing trailing separator is added first.
    static QString CharacterFilePath(const QString& dataDirectory);

private:
    void PlayCredits(AgentCharacter& character);
    // walks: the character goes to the arrows, where it does not stand yet.
    void PlayHelp(AgentCharacter& character, bool walks);
    // The point next to the arrows, in screen coordinates.
    QPoint ArrowSpot() const;

    AssistantHost& m_host;
    ScriptPause& m_pause;
    ClockFactory m_clocks;
};

namespace script {

inline constexpr const char16_t* kCharacterFolder = u"msagent/chars/";
inline constexpr const char16_t* kLoadKey = u"merlin.acs";
inline constexpr const char16_t* kCharacterId = u"Merlin";
inline constexpr const char16_t* kGreeting = u"Need Help ?";
inline constexpr const char16_t* kFirstCreditsLine = u"by the Zorvel 06/06 Web team !";
inline constexpr const char16_t* kGesture = u"GestureRight";
inline constexpr const char16_t* kMagic = u"DoMagic1";
inline constexpr const char16_t* kProcessing = u"Processing";
inline constexpr const char16_t* kStoppedAfterCredits = u"Play";
inline constexpr int kMoveSpeed = 10;
inline constexpr int kAfterFirstCreditsMs = 8000;
inline constexpr int kProcessingMs = 5000;
inline constexpr int kAfterGreetingMs = 5000;
inline constexpr int kGestureMs = 5000;
inline constexpr int kMagicMs = 1700;
// The point next to the arrows, from imaLeft's top-left corner.
inline constexpr int kArrowOffsetX = 30;
inline constexpr int kArrowOffsetY = -50;

} // namespace script

} // namespace help
