#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <pthread.h>
#include <string>
#include <string_view>
#include <unistd.h>

#include "BuildSettings.h"
#include "base/CurlGlobal.h"
#include "gateway/EcbSource.h"
#include "gateway/QuoteFeed.h"
#include "gateway/QuoteServer.h"

namespace {

constexpr const char* kUsage = R"(Usage: quote-server [options]

Serves the quote service (SOAP 1.1, POST /wsMetaInfo/mnPrices.asmx, and its
WSDL at GET /wsMetaInfo/mnPrices.asmx?wsdl) on a loopback port. Prints the
port on the first line of standard output, then runs until SIGINT or SIGTERM.
Started by a service manager with a listening socket (LISTEN_PID, LISTEN_FDS),
it serves on that socket instead of --host and --port.
Request bodies above 1 MiB are refused (413); the request log in memory keeps
the latest 1000 requests.

Prices come from one of two sources:
  simulated  a random walk from realistic prices (the default)
  ecb        the European Central Bank's daily euro reference rates,
             published about 16:00 Berlin time on working days. The server
             fetches them at start and after each publication (HTTPS only
             to the named host, bounded in time and size), keeps the last
             good set in the cache folder and serves it at once, also when
             the publisher cannot be reached; without any set it answers
             with a SOAP fault. The metals have no reference rate and are
             sent as nil items. The date served, the last attempt and its
             outcome are logged on stderr and answered at GET /status.

Options:
  --source simulated|ecb  where the prices come from (default simulated)
  --ecb-url URL           the reference rates file, https (plain http only to
                          loopback; default
                          https://www.ecb.europa.eu/stats/eurofxref/eurofxref-daily.xml)
  --cache-dir DIR         the folder of the rates cache (default
                          $XDG_CACHE_HOME/currency-converter, else
                          ~/.cache/currency-converter)
  --host ADDRESS          listen address (default 127.0.0.1); an address
                          other than loopback is warned about on stderr
  --port N                port; 0 picks a free one (default 0)
  --seed N                seed of the price random walk (default 1)
  --namespace URI         service namespace (default: the build's setting)
  --log FILE              request log, one line per request (default: stderr)
  --multi-ref             answer in multi-reference encoding (href/id)
  --nil-items             send every third item as xsi:nil
  --empty                 answer MnGetQuotes with an empty array
  --soap-fault TEXT       answer every call with a SOAP Server fault (500)
  --status CODE           answer every POST with this HTTP status
  --content-type TYPE     Content-Type of SOAP answers
  --delay MS              wait this many milliseconds before answering
  --drop                  send half of each answer, then close the connection
  --basic-auth USER:PASS  require HTTP Basic credentials (401 until given)
  --proxy-auth USER:PASS  act as a proxy that requires credentials (407)
  --help                  show this text
  --version               show the version
)";

struct Options {
    std::string source = "simulated";
    std::string ecbUrl = gateway::EcbSourceOptions::kDefaultUrl;
    std::string cacheDir;
    std::string host = "127.0.0.1";
    int port = 0;
    std::uint64_t seed = 1;
    std::string serviceNamespace = product::kServiceNamespace;
    std::string logFile;
    gateway::ServerFaults faults;
};

// Throws std::invalid_argument (or std::stoi's errors) for an unusable command line.
void ParseOptions(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view flag = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                throw std::invalid_argument(std::string(flag) + " needs a value");
            }
            return argv[++i];
        };
        if (flag == "--source") {
            options.source = value();
            if (options.source != "simulated" && options.source != "ecb") {
                throw std::invalid_argument("--source takes simulated or ecb");
            }
        } else if (flag == "--ecb-url") {
            options.ecbUrl = value();
            if (const auto problem = gateway::RatesFetcher::UrlProblem(options.ecbUrl)) {
                throw std::invalid_argument(*problem);
            }
        } else if (flag == "--cache-dir") {
            options.cacheDir = value();
            if (options.cacheDir.empty()) {
                throw std::invalid_argument("--cache-dir needs a folder");
            }
        } else if (flag == "--host") {
            options.host = value();
        } else if (flag == "--port") {
            options.port = std::stoi(value());
        } else if (flag == "--seed") {
            options.seed = std::stoull(value());
        } else if (flag == "--namespace") {
            options.serviceNamespace = value();
        } else if (flag == "--log") {
            options.logFile = value();
        } else if (flag == "--multi-ref") {
            options.faults.encoding.multiReference = true;
        } else if (flag == "--nil-items") {
            options.faults.encoding.nilItems = true;
        } else if (flag == "--empty") {
            options.faults.emptyArray = true;
        } else if (flag == "--soap-fault") {
            options.faults.soapFault = value();
        } else if (flag == "--status") {
            options.faults.statusCode = std::stoi(value());
        } else if (flag == "--content-type") {
            options.faults.contentType = value();
        } else if (flag == "--delay") {
            options.faults.delay = std::chrono::milliseconds(std::stoll(value()));
        } else if (flag == "--drop") {
            options.faults.dropConnection = true;
        } else if (flag == "--basic-auth") {
            options.faults.basicAuth = value();
        } else if (flag == "--proxy-auth") {
            options.faults.proxyAuth = value();
        } else {
            throw std::invalid_argument("unknown option " + std::string(flag));
        }
    }
}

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
            std::cout << kUsage;
            return EXIT_SUCCESS;
        }
        if (std::string_view(argv[i]) == "--version") {
            std::cout << "quote-server " << product::kVersion << '\n';
            return EXIT_SUCCESS;
        }
    }
    // Before any thread starts: libcurl's global set-up is not thread-safe.
    const base::CurlGlobal curl;
    Options options;
    try {
        ParseOptions(argc, argv, options);
    } catch (const std::exception& error) {
        std::cerr << "quote-server: " << error.what() << "\n\n" << kUsage;
        return EXIT_FAILURE;
    }
    std::ofstream logFile;
    if (!options.logFile.empty()) {
        logFile.open(options.logFile, std::ios::app);
        if (!logFile) {
            std::cerr << "quote-server: cannot open " << options.logFile << '\n';
            return EXIT_FAILURE;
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
    std::unique_ptr<gateway::QuoteSource> source;
    gateway::EcbSource* ecbFeed = nullptr;
    if (options.source == "ecb") {
        gateway::EcbSourceOptions ecb;
        ecb.url = options.ecbUrl;
        ecb.cacheFolder = options.cacheDir.empty() ? gateway::RatesCache::DefaultFolder()
                                                   : std::filesystem::path(options.cacheDir);
        if (ecb.cacheFolder.empty()) {
            std::cerr << "quote-server: neither XDG_CACHE_HOME nor HOME names a folder; give "
                         "--cache-dir\n";
            return EXIT_FAILURE;
        }
        ecb.log = &std::cerr;
        auto ecbSource = std::make_unique<gateway::EcbSource>(std::move(ecb));
        ecbFeed = ecbSource.get();
        source = std::move(ecbSource);
    } else {
        source = std::make_unique<gateway::SimulatedSource>(options.seed);
    }
    gateway::QuoteServer server(std::move(source), options.serviceNamespace);
    server.SetFaults(options.faults);
    server.SetLogStream(options.logFile.empty() ? &std::cerr : &logFile);
    try {
        std::cout << (inherited >= 0 ? server.StartOnSocket(inherited)
                                     : server.Start(options.host, options.port))
                  << std::endl;
    } catch (const std::exception& error) {
        std::cerr << "quote-server: " << error.what() << '\n';
        return EXIT_FAILURE;
    }
    std::cerr << "quote-server: serving " << server.endpointUrl() << std::endl;
    // Fetching starts once the port is taken, so a server that cannot listen
    // never reaches the publisher.
    if (ecbFeed != nullptr) {
        ecbFeed->StartFetching();
    }
    int received = 0;
    sigwait(&stopSignals, &received);
    server.Stop();
    return EXIT_SUCCESS;
}
