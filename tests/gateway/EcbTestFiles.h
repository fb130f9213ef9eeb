#pragma once

#include <chrono>
#include <filesystem>
#include <string>

namespace testsupport {

// The tests' wall clock: Tuesday 2026-12-15, 12:00 UTC, the day after the
// fixture's date and before that day's publication.
std::chrono::system_clock::time_point FixtureNow();

// The fixture with the first occurrence of from replaced by to.
std::string FixtureWith(const std::string& from, const std::string& to);

// A fresh empty folder under the system's temporary folder, removed with the object.
class TemporaryFolder {
public:
    TemporaryFolder();
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;
    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

} // namespace testsupport
