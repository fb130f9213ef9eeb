#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <pthread.h>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

#include "BuildSettings.h"
#include "base/CurlGlobal.h"
#include "gateway/EcbSource.h"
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
    std::ofstream logFile;
    if (!options.logFile.empty()) {
        errno = 0;
        logFile.open(options.logFile, std::ios::app);
        if (!logFile) {
            std::cerr << "quote-server: cannot open " << options.logFile << ": "
                      << std::strerror(errno != 0 ? errno : EIO) << '\n';
            return gateway::kExitUsage;
        }
    }
    // Block the stop signals before any thread starts, so that only sigwait
    // below receives them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    const int inherited = InheritedListenSocket();
    if (inherited < 0 && !gateway::IsLoopbackAddress(options.host)) {
        std::cerr << "quote-server: warning: " << options.host
                  << " is not a loopback address; whoever can reach it can call the server"
                  << std::endl;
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
            std::cerr << "quote-server: neither XDG_CACHE_HOME nor HOME names a folder; give "
                         "--cache-dir\n";
            return gateway::kExitUsage;
        }
        gateway::EcbSourceOptions ecb;
        ecb.url = options.ecbUrl;
        ecb.cacheFolder = cacheFolder;
        ecb.log = &std::cerr;
        history = std::make_unique<gateway::RatesHistory>(
            cacheFolder, [] { return gateway::WallClock::now(); }, &std::cerr);
        ecb.history = history.get();
        gateway::NbuSourceOptions nbu;
        nbu.base = options.nbuUrl;
        nbu.cacheFolder = cacheFolder;
        nbu.log = &std::cerr;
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
    // The switches only when one is set: the production answer has none.
    if (options.faults != gateway::ServerFaults{}) {
        server.SetFaults(options.faults);
    }
    server.SetHistory(history.get());
    server.SetThreads(options.threads);
    server.SetLogStream(options.logFile.empty() ? &std::cerr : &logFile);
    try {
        std::cout << (inherited >= 0 ? server.StartOnSocket(inherited)
                                     : server.Start(options.host, options.port))
                  << std::endl;
    } catch (const gateway::ListenError& error) {
        std::cerr << "quote-server: " << error.what() << '\n';
        return gateway::kExitUsage;
    } catch (const std::exception& error) {
        std::cerr << "quote-server: " << error.what() << '\n';
        return gateway::kExitFailed;
    }
    std::cerr << "quote-server: serving " << server.endpointUrl() << std::endl;
    // Fetching starts once the port is taken, so a server that cannot listen
    // never reaches the publisher.
    if (referenceFeed != nullptr) {
        referenceFeed->StartFetching();
    }
    int received = 0;
    sigwait(&stopSignals, &received);
    server.Stop();
    return gateway::kExitStopped;
}
