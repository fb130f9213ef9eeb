/*
 * Keeps the loaded characters by identifier. Load reads a character file from the characters
 * folder and builds a player with a clock of its own, Character hands that player out, and Unload
 * drops it. Identifiers are case-folded for storing and for lookup, so two that differ only in
 * case are the same character.
 */
#include "help/AgentControl.h"

#include <QDir>

#include "help/AgentCharacter.h"
#include "help/AgentError.h"
#include "help/CharacterFile.h"
#include "help/PlayerClock.h"

namespace help {

AgentCharacters::AgentCharacters(QString charactersDir, ClockFactory clocks)
    : m_charactersDir(std::move(charactersDir))
    , m_clocks(std::move(clocks)) {
    // Without a factory from the caller, characters run on the event loop's clock.
    if (!m_clocks)
        m_clocks = [] { return std::make_unique<EventLoopClock>(); };
}

void AgentCharacters::Load(const QString& characterId, const QString& loadKey) {
    const QString key = characterId.toCaseFolded();
    if (characterId.isEmpty())
        throw AgentError("Load: the character identifier is empty");
    if (m_loaded.count(key) != 0) {
        throw AgentError("Load: a character with the identifier \"" + characterId.toStdString() +
                         "\" is already loaded");
    }
    const QString path = QDir(m_charactersDir).filePath(loadKey);
    // The entry is added only after reading and construction succeed, so a Load that throws leaves
    // the identifier free.
    CharacterData data = character_file::Read(path);
    m_loaded.emplace(key, std::make_shared<AgentCharacter>(std::move(data), m_clocks()));
}

// Ownership is shared: a caller that keeps the pointer keeps the character alive after Unload.
std::shared_ptr<AgentCharacter> AgentCharacters::Character(const QString& characterId) const {
    const auto found = m_loaded.find(characterId.toCaseFolded());
    if (found == m_loaded.end()) {
        throw AgentError("Character: no character with the identifier \"" +
                         characterId.toStdString() + "\" is loaded");
    }
    return found->second;
}

void AgentCharacters::Unload(const QString& characterId) {
    if (m_loaded.erase(characterId.toCaseFolded()) == 0) {
        throw AgentError("Unload: no character with the identifier \"" + characterId.toStdString() +
                         "\" is loaded");
    }
}

AgentControl::AgentControl(QString charactersDir, ClockFactory clocks)
    : m_characters(std::move(charactersDir), std::move(clocks)) {}

AgentCharacters& AgentControl::Characters() {
    return m_characters;
}

} // namespace help
