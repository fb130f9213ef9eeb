#pragma once

#include <functional>
#include <map>
#include <memory>

#include <QString>

namespace help {

class AgentCharacter;
class PlayerClock;

using ClockFactory = std::function<std::unique_ptr<PlayerClock>()>;

// The characters loaded by one control, by the identifier the caller chose.
class AgentCharacters {
public:
    AgentCharacters(QString charactersDir, ClockFactory clocks);

    // Reads the character file named by the load key, resolved against the
    // characters folder unless it is absolute. Throws CharacterFileError when
    // the file cannot be used and AgentError when the identifier is taken.
    void Load(const QString& characterId, const QString& loadKey);
    // Throws AgentError when no character of that identifier is loaded.
    std::shared_ptr<AgentCharacter> Character(const QString& characterId) const;
    void Unload(const QString& characterId);

private:
    QString m_charactersDir;
    ClockFactory m_clocks;
    // Identifiers compare without regard to case, kept in case-folded form.
    std::map<QString, std::shared_ptr<AgentCharacter>> m_loaded;
};

// Loads the help characters from the characters folder and hands them out
// by identifier, each loaded once. Characters handed out by
// Character() stay alive and on screen after the control is gone, as long as
// someone holds them.
class AgentControl {
public:
    // charactersDir: the folder the load keys are resolved against. Without a
    // clock factory every character plays in real time on the event loop.
    explicit AgentControl(QString charactersDir, ClockFactory clocks = {});

    AgentCharacters& Characters();

private:
    AgentCharacters m_characters;
};

} // namespace help
