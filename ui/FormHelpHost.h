#pragma once

#include <functional>
#include <memory>

#include "help/AssistantHost.h"

class QWidget;
namespace ui {

class PictureControl;

// What the help script sees of the window: its place, the left arrow's, the
// background's cursor, and the rates board, which it opens.
class FormHelpHost : public help::AssistantHost {
public:
    FormHelpHost(QWidget& window, PictureControl& background, PictureControl& leftArrow,
                 bool helpMode, std::function<void(std::shared_ptr<help::AgentCharacter>)> keep,
                 std::function<void()> openBoard);

    void ResetBackgroundCursor() override;
    bool HelpMode() const override;
    QString DataDirectory() const override;
    QPoint WindowTopLeft() const override;
    QPoint LeftArrowTopLeft() const override;
    QWindow* AnchorWindow() const override;
    void SetHelpCharacter(std::shared_ptr<help::AgentCharacter> character) override;
    void OpenRatesBoard() override;

private:
    QWidget& m_window;
    PictureControl& m_background;
    PictureControl& m_leftArrow;
    bool m_helpMode;
    std::function<void(std::shared_ptr<help::AgentCharacter>)> m_keep;
    std::function<void()> m_openBoard;
};

} // namespace ui
