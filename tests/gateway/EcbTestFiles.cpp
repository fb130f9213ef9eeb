#include "tests/gateway/EcbTestFiles.h"

#include <stdexcept>
#include <stdlib.h>
#include <vector>

#include "tests/gateway/StandInPublisher.h"

namespace testsupport {

std::chrono::system_clock::time_point FixtureNow() {
    using namespace std::chrono;
    return sys_days(year(2026) / December / 15) + hours(12);
}

std::string FixtureWith(const std::string& from, const std::string& to) {
    std::string text = FixtureDailyFile();
    const std::size_t at = text.find(from);
    if (at == std::string::npos) {
        throw std::invalid_argument("the fixture holds no " + from);
    }
    return text.replace(at, from.size(), to);
}

TemporaryFolder::TemporaryFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "ecb-test-XXXXXX").string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (mkdtemp(name.data()) == nullptr) {
        throw std::runtime_error("cannot create a temporary folder");
    }
    m_path = name.data();
}

TemporaryFolder::~TemporaryFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

} // namespace testsupport
