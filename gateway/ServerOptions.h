#pragma once

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#ifdef CC_GATEWAY_TEST_SWITCHES
#include "gateway/FaultSwitches.h"
#endif

namespace gateway {

// What quote-server's command line asks for.
struct ServerOptions {
    std::string source = "simulated";
    std::string ecbUrl;
    std::string nbuUrl;
    std::string cacheDir;
    std::string host = "127.0.0.1";
    int port = 0;
    std::uint64_t seed = 1;
    std::string serviceNamespace;
    // One line per call goes there; empty: no such lines.
    std::string accessLogFile;
    // 0: one per core, from 2 to 4.
    unsigned threads = 0;
#ifdef CC_GATEWAY_TEST_SWITCHES
    ServerFaults faults;
#endif
};

// A numeric option and the values it takes; the usage text, the manual page
// and the README give the same range (a test holds them to it).
struct NumberOption {
    std::string_view name;
    std::uint64_t least;
    std::uint64_t most;
};
inline constexpr NumberOption kPortOption{"--port", 0, 65535};
inline constexpr NumberOption kSeedOption{"--seed", 0, UINT64_MAX};
inline constexpr NumberOption kThreadsOption{"--threads", 1, 64};
// The test switches' (only in the test build of the program).
inline constexpr NumberOption kStatusOption{"--status", 100, 599};
// A day, the longest an answer is held back.
inline constexpr NumberOption kDelayOption{"--delay", 0, 86'400'000};
#ifdef CC_GATEWAY_TEST_SWITCHES
inline constexpr std::array<NumberOption, 5> kNumberOptions = {
    kPortOption, kSeedOption, kThreadsOption, kStatusOption, kDelayOption};
#else
inline constexpr std::array<NumberOption, 3> kNumberOptions = {kPortOption, kSeedOption,
                                                               kThreadsOption};
#endif

// quote-server's exit statuses, and the words the usage text, the manual
// page and the README give them in (a test holds them to these).
inline constexpr int kExitStopped = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;
inline constexpr const char* kExitStatusText =
    "0 stopped by SIGINT or SIGTERM, 1 the server could not start serving, 2 the command line "
    "cannot be used: an unknown option, a value out of its range, an address that cannot be "
    "bound, a log file that cannot be opened, no cache folder.";

// The command line cannot be used; what() names the option and what it takes.
class OptionError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

// The options after the program's name. Throws OptionError.
ServerOptions ParseServerOptions(const std::vector<std::string>& arguments);

extern const char* const kServerUsage;

} // namespace gateway
