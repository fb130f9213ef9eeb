#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <pthread.h>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

#include "BuildSettings.h"
#include "base/CurlGlobal.h"
#include "gateway/EcbSource.h"
#include "gateway/LogWriter.h"
#include "gateway/NbuSource.h"
#include "gateway/QuoteFeed.h"
#include "gateway/QuoteServer.h"
#include "gateway/RatesHistory.h"
#include "gateway/ReferenceSources.h"
#include "gateway/ServerOptions.h"

namespace {

// The listening socket handed over by the service manager (its first, fd 3),
// or -1 when the environment does not name this process. The variables are
// cleared either way, so that no child takes them for its own.
int InheritedListenSocket() {
    constexpr int kFirstInheritedFd = 3;
    const char* pid = std::getenv("LISTEN_PID");
    const char* fds = std::getenv("LISTEN_FDS");
    const bool ours = pid != nullptr && fds != nullptr &&
                      std::string_view(pid) == std::to_string(getpid()) && std::atoi(fds) >= 1;
    unsetenv("LISTEN_PID");
    unsetenv("LISTEN_FDS");
    unsetenv("LISTEN_FDNAMES");
    return ours ? kFirstInheritedFd : -1;
}

} // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::string_view(argv[i]) == "--help") {
            std::cout << gateway::kServerUsage;
            return gateway::kExitStopped;
        }
        if (std::string_view(argv[i]) == "--version") {
            std::cout << "quote-server " << product::kVersion << '\n';
            return gateway::kExitStopped;
        }
    }
    // Before any thread starts: libcurl's global set-up is not thread-safe.
    const base::CurlGlobal curl;
    gateway::ServerOptions options;
    try {
        options = gateway::ParseServerOptions(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const gateway::OptionError& error) {
        std::cerr << "quote-server: " << error.what() << "\n\n" << gateway::kServerUsage;
        return gateway::kExitUsage;
    }
    int accessLogFd = -1;
    if (!options.accessLogFile.empty()) {
        accessLogFd = open(options.accessLogFile.c_str(),
                           O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOCTTY, 0666);
        if (accessLogFd < 0) {
            std::cerr << "quote-server: cannot open " << options.accessLogFile << ": "
                      << std::strerror(errno) << '\n';
            return gateway::kExitUsage;
        }
    }
    // A reader of stderr gone away costs lines, not the process.
    signal(SIGPIPE, SIG_IGN);
    // Block the stop signals before any thread starts, so that only sigwait
    // below receives them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    // From here on nothing writes to stderr but the log's own thread, so that
    // a reader that stops reading or a full disk never holds up the server.
    gateway::LogWriter log(STDERR_FILENO);
    std::optional<gateway::LogWriter> accessLog;
    if (accessLogFd >= 0) {
        accessLog.emplace(accessLogFd);
    }

    const int inherited = InheritedListenSocket();
    if (inherited < 0 && !gateway::IsLoopbackAddress(options.host)) {
        log.Write("quote-server: warning: " + options.host +
                  " is not a loopback address; whoever can reach it can call the server");
    }
    // Before the source and the server, which use it, so that it goes after them.
    std::unique_ptr<gateway::RatesHistory> history;
    std::unique_ptr<gateway::QuoteSource> source;
    gateway::ReferenceSources* referenceFeed = nullptr;
    if (options.source == "ecb") {
        const std::filesystem::path cacheFolder = options.cacheDir.empty()
                                                      ? gateway::RatesCache::DefaultFolder()
                                                      : std::filesystem::path(options.cacheDir);
        if (cacheFolder.empty()) {
            log.Write("quote-server: neither XDG_CACHE_HOME nor HOME names a folder; give "
                      "--cache-dir");
            return gateway::kExitUsage;
        }
        gateway::EcbSourceOptions ecb;
        ecb.url = options.ecbUrl;
        ecb.cacheFolder = cacheFolder;
        ecb.log = &log;
        history = std::make_unique<gateway::RatesHistory>(
            cacheFolder, [] { return gateway::WallClock::now(); }, &log);
        ecb.history = history.get();
        gateway::NbuSourceOptions nbu;
        nbu.base = options.nbuUrl;
        nbu.cacheFolder = cacheFolder;
        nbu.log = &log;
        nbu.history = history.get();
        // One after the other, so that what each finds in the cache is told in order.
        auto ecbSource = std::make_unique<gateway::EcbSource>(std::move(ecb));
        auto nbuSource = std::make_unique<gateway::NbuSource>(std::move(nbu));
        auto reference =
            std::make_unique<gateway::ReferenceSources>(std::move(ecbSource), std::move(nbuSource));
        referenceFeed = reference.get();
        source = std::move(reference);
    } else {
        source = std::make_unique<gateway::SimulatedSource>(options.seed);
    }
    gateway::QuoteServer server(std::move(source), options.serviceNamespace);
#ifdef CC_GATEWAY_TEST_SWITCHES
    // The switches only when one is set: otherwise the answer is the
    // product's own.
    if (options.faults != gateway::ServerFaults{}) {
        server.SetFaults(options.faults);
    }
#endif
    server.SetHistory(history.get());
    server.SetThreads(options.threads);
    if (accessLog) {
        server.SetAccessLog(&*accessLog);
    }
    try {
        std::cout << (inherited >= 0 ? server.StartOnSocket(inherited)
                                     : server.Start(options.host, options.port))
                  << std::endl;
    } catch (const gateway::ListenError& error) {
        log.Write(std::string("quote-server: ") + error.what());
        return gateway::kExitUsage;
    } catch (const std::exception& error) {
        log.Write(std::string("quote-server: ") + error.what());
        return gateway::kExitFailed;
    }
    log.Write("quote-server: serving " + server.endpointUrl());
    // Fetching starts once the port is taken, so a server that cannot listen
    // never reaches the publisher.
    if (referenceFeed != nullptr) {
        referenceFeed->StartFetching();
    }
    int received = 0;
    sigwait(&stopSignals, &received);
    // The service manager keeps the socket: clients that come now wait in its
    // queue for the next start, and the calls in flight are still answered.
    log.Write("quote-server: stopping");
    server.Stop();
    return gateway::kExitStopped;
}
