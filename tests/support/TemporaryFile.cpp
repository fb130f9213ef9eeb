/*
 * Creates a uniquely named file and deletes it with the object.
 */
#include "tests/support/TemporaryFile.h"

#include <stdexcept>
#include <stdlib.h>
#include <string>
#include <system_error>
#include <unistd.h>

namespace testsupport {

TemporaryFile::TemporaryFile(std::string_view prefix) {
    std::string pattern =
        (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
    // mkstemp writes the real name over the six X's, so pattern then holds the path.
    const int descriptor = mkstemp(pattern.data());
    if (descriptor < 0) {
        throw std::runtime_error("mkstemp failed");
    }
    close(descriptor);
    m_path = pattern;
}

TemporaryFile::~TemporaryFile() {
    std::error_code ignored;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove(m_path, ignored);
}

} // namespace testsupport
