// The main of the test programs: no test may go through a proxy that
// happens to be set where the tests run, nor may a program a test starts.

#include <array>
#include <cstdlib>

#include <gtest/gtest.h>

namespace {

// What libcurl and the other HTTP clients the tests start read.
constexpr std::array<const char*, 10> kProxyVariables = {
    "http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy",
    "ALL_PROXY",  "no_proxy",   "NO_PROXY",    "ftp_proxy",   "FTP_PROXY"};

} // namespace

int main(int argc, char** argv) {
    for (const char* name : kProxyVariables) {
        unsetenv(name);
    }
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
