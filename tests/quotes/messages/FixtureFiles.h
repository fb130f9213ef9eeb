#pragma once

#include <string>
#include <string_view>

namespace quotes::test {

// Path of a file under tests/quotes/messages/fixtures.
std::string FixturePath(std::string_view name);
// Its bytes; throws std::runtime_error when it cannot be read.
std::string ReadFixture(std::string_view name);

} // namespace quotes::test
