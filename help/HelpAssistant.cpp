/*
 * Plays the scripted help scene. Run checks that help is wanted and the character file exists,
 * loads and shows the character, and then follows either the credits or the help sequence. Both
 * sequences alternate calls on the character with waits on the ScriptPause, which set the pace.
 * The AgentControl lasts for one run only; the host's slot keeps the character afterwards.
 */
#include "help/HelpAssistant.h"

#include <cstdint>

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>

#include "BuildSettings.h"
#include "help/AgentCharacter.h"
#include "help/AgentError.h"
#include "help/AssistantHost.h"
#include "help/ScriptPause.h"

namespace help {

AssistantHost::~AssistantHost() = default;

namespace {

QString Text(const char16_t* text) {
    return QString::fromUtf16(text);
}

// The point's coordinates wrap as 16-bit signed values, as the agent's
// interface takes them.
int Short(int value) {
    // Example: 40000 becomes 40000 - 65536 = -25536; values from -32768 to 32767 stay as they are.
    return static_cast<std::int16_t>(value);
}

QString WithTrailingSeparator(const QString& directory) {
    return directory.endsWith(u'/') ? directory : directory + u'/';
}

} // namespace

HelpAssistant::HelpAssistant(AssistantHost& host, ScriptPause& pause, ClockFactory clocks)
    : m_host(host)
    , m_pause(pause)
    , m_clocks(std::move(clocks)) {}

QString HelpAssistant::CharacterFilePath(const QString& dataDirectory) {
    // Tested first, because adding the separator to an empty directory would turn it into the root
    // folder.
    if (dataDirectory.isEmpty())
        return {};
    return WithTrailingSeparator(dataDirectory) + Text(script::kCharacterFolder) +
           Text(script::kLoadKey);
}

void HelpAssistant::Run(bool credits) {
    // Comes before the help mode test, so the pointer is reset even when no character appears.
    m_host.ResetBackgroundCursor();
    if (!m_host.HelpMode())
        return;
    const QString directory = m_host.DataDirectory();
    const QString file = CharacterFilePath(directory);
    // A folder of that name does not count; nothing is said when it is absent.
    if (file.isEmpty() || !QFileInfo(file).isFile())
        return;

    AgentControl control(WithTrailingSeparator(directory) + Text(script::kCharacterFolder),
                         m_clocks);
    control.Characters().Load(Text(script::kCharacterId), Text(script::kLoadKey));
    const std::shared_ptr<AgentCharacter> character =
        control.Characters().Character(Text(script::kCharacterId));
    // Handed over before the character is shown, so it outlives the local control even if a later
    // step throws.
    m_host.SetHelpCharacter(character);
    // Where windows are not placed on the screen, the character appears by
    // the arrows at once and stays there.
    QWindow* const anchor = m_host.AnchorWindow();
    // Anchoring comes before Show, since a window has to be made a popup before it first appears.
    if (anchor != nullptr) {
        character->AnchorTo(*anchor);
        character->PlaceAt(ArrowSpot());
    }
    character->Show(false);
    if (anchor == nullptr) {
        const QScreen* screen = QGuiApplication::primaryScreen();
        if (screen == nullptr)
            throw AgentError("there is no screen to show the character on");
        const QSize screenSize = screen->size();
        // On a 1920 x 1080 screen the target is (960, 540).
        character->MoveTo(screenSize.width() / 2, screenSize.height() / 2, script::kMoveSpeed);
    }
    if (credits)
        PlayCredits(*character);
    else
        PlayHelp(*character, anchor == nullptr);
}

// The offsets are added before wrapping, so only the final sum is cut to 16 bits.
QPoint HelpAssistant::ArrowSpot() const {
    const QPoint window = m_host.WindowTopLeft();
    const QPoint arrow = m_host.LeftArrowTopLeft();
    return {Short(window.x() + arrow.x() + script::kArrowOffsetX),
            Short(window.y() + arrow.y() + script::kArrowOffsetY)};
}

void HelpAssistant::PlayCredits(AgentCharacter& character) {
    character.Speak(Text(script::kFirstCreditsLine), QString());
    m_pause.Wait(script::kAfterFirstCreditsMs);
    character.Speak(QString::fromUtf8(product::kSecondCreditsLine), QString());
    character.Play(Text(script::kProcessing));
    m_pause.Wait(script::kProcessingMs);
    // Ends the animation started above, which has had the length of the wait to play.
    character.StopAll(Text(script::kStoppedAfterCredits));
}

void HelpAssistant::PlayHelp(AgentCharacter& character, bool walks) {
    character.Speak(Text(script::kGreeting), QString());
    m_pause.Wait(script::kAfterGreetingMs);
    if (walks) {
        // Worked out after the greeting's wait, so a window moved in the meantime is still met at
        // its new place. An anchored character already stands there and skips the walk.
        const QPoint spot = ArrowSpot();
        character.MoveTo(spot.x(), spot.y(), script::kMoveSpeed);
    }
    character.Play(Text(script::kGesture));
    m_pause.Wait(script::kGestureMs);
    character.Play(Text(script::kMagic));
    m_pause.Wait(script::kMagicMs);
    // Placed after the last wait, so the board opens when the gesture and the magic have had their
    // time.
    m_host.OpenRatesBoard();
}

} // namespace help
