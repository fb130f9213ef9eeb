/*
 * Answers the help script's questions from the live window and its pictures at each call, so
 * positions stay right after a move. Keeping the character and opening the rates board are handed
 * on to two callbacks supplied at construction.
 */
#include "ui/FormHelpHost.h"

#include <QGuiApplication>
#include <QWidget>

#include "help/DataDirectory.h"
#include "ui/PictureControl.h"

using namespace Qt::Literals::StringLiterals;

namespace ui {

// The window and both pictures are held by reference and must outlive this object. Both callbacks
// are called without a check, so neither may be empty.
FormHelpHost::FormHelpHost(QWidget& window, PictureControl& background, PictureControl& leftArrow,
                           bool helpMode,
                           std::function<void(std::shared_ptr<help::AgentCharacter>)> keep,
                           std::function<void()> openBoard)
    : m_window(window)
    , m_background(background)
    , m_leftArrow(leftArrow)
    , m_helpMode(helpMode)
    , m_keep(std::move(keep))
    , m_openBoard(std::move(openBoard)) {}

void FormHelpHost::ResetBackgroundCursor() {
    m_background.setCursor(Qt::ArrowCursor);
}

bool FormHelpHost::HelpMode() const {
    return m_helpMode;
}

QString FormHelpHost::DataDirectory() const {
    return help::DataDirectory();
}

QPoint FormHelpHost::WindowTopLeft() const {
    return m_window.frameGeometry().topLeft();
}

QPoint FormHelpHost::LeftArrowTopLeft() const {
    return m_leftArrow.pos();
}

// Wayland tells no client where its windows are, nor lets it put them
// anywhere but relative to one another.
QWindow* FormHelpHost::AnchorWindow() const {
    // The prefix test also accepts platform names such as "wayland-egl". Elsewhere the null result
    // means there is no anchor.
    if (!QGuiApplication::platformName().startsWith(u"wayland"_s))
        return nullptr;
    // Null until the window has its native window.
    return m_window.windowHandle();
}

void FormHelpHost::SetHelpCharacter(std::shared_ptr<help::AgentCharacter> character) {
    m_keep(std::move(character));
}

void FormHelpHost::OpenRatesBoard() {
    m_openBoard();
}

} // namespace ui
