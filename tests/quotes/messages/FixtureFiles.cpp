/*
 * Joins a fixture name to a directory fixed at compile time and loads the whole file into a
 * string.
 */
#include "tests/quotes/messages/FixtureFiles.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace quotes::test {

std::string FixturePath(std::string_view name) {
    std::string path = CC_MESSAGE_FIXTURES_DIR;
    path.append("/").append(name);
    return path;
}

std::string ReadFixture(std::string_view name) {
    const std::string path = FixturePath(name);
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    // Inserting an empty buffer sets failbit, so an empty fixture throws too.
    if (!file || !(bytes << file.rdbuf())) {
        throw std::runtime_error("cannot read fixture " + path);
    }
    return std::move(bytes).str();
}

} // namespace quotes::test
