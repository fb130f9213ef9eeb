#pragma once

#include <stdexcept>
#include <string>

namespace help {

// A failed call on the character player: an unknown animation or request
// type, a character that is not loaded, a character file that cannot be used.
// The message is meant for the window's error box as it stands.
class AgentError : public std::runtime_error {
public:
    explicit AgentError(const std::string& message);
};

// The character file is missing, unreadable or malformed.
class CharacterFileError : public AgentError {
public:
    explicit CharacterFileError(const std::string& message);
};

} // namespace help
