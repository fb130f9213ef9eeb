#pragma once

#include <filesystem>
#include <string_view>

namespace testsupport {

// A fresh file of its own under the temporary folder (mkstemp, its name
// starting with `prefix`), removed with the object.
class TemporaryFile {
public:
    explicit TemporaryFile(std::string_view prefix = "cc-test");
    ~TemporaryFile();
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

} // namespace testsupport
