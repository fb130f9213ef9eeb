#pragma once

#include <memory>

#include <QPoint>
#include <QString>

class QWindow;

namespace help {

class AgentCharacter;

// What the help script needs of the main window.
class AssistantHost {
public:
    AssistantHost() = default;
    AssistantHost(const AssistantHost&) = delete;
    AssistantHost& operator=(const AssistantHost&) = delete;
    virtual ~AssistantHost();

    // The background picture's pointer shape back to the default arrow.
    virtual void ResetBackgroundCursor() = 0;
    virtual bool HelpMode() const = 0;
    // The data directory as text, with or without a trailing separator;
    // empty when it is not known.
    virtual QString DataDirectory() const = 0;
    // The window's top-left corner on the screen.
    virtual QPoint WindowTopLeft() const = 0;
    // The top-left corner of imaLeft, in window coordinates.
    virtual QPoint LeftArrowTopLeft() const = 0;
    // Null where the window system lets a program place its windows on the
    // screen. Elsewhere (Wayland) the main window: the character then
    // stands by it, placed relative to it, and does not walk.
    virtual QWindow* AnchorWindow() const = 0;
    // The HelpCharacter slot: holds the character until the next run.
    virtual void SetHelpCharacter(std::shared_ptr<AgentCharacter> character) = 0;
    // Apply the rates shape, hide imaRight and show imaLeft: the end state of
    // opening the rates board with the right arrow, even when it is open.
    virtual void OpenRatesBoard() = 0;
};

} // namespace help
