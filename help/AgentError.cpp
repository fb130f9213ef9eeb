/*
 * Both constructors pass the message on unchanged to std::runtime_error, which returns it from
 * what().
 */
#include "help/AgentError.h"

namespace help {

AgentError::AgentError(const std::string& message)
    : std::runtime_error(message) {}

CharacterFileError::CharacterFileError(const std::string& message)
    : AgentError(message) {}

} // namespace help
