// The gateway stand-in as a program, for the tests of the real window:
// a quote server and, in front of it, /history with figures of its own.
//
//   history-standin serve [DAYS]   prints the endpoint, then the target of
//                                  each /history request, one a line, until
//                                  it is stopped
//   history-standin lines PAIR DAYS
//                                  prints the figures /history serves for the
//                                  pair over the last DAYS days

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "tests/support/HistoryStandIn.h"
#include "tests/support/LoopbackQuoteServer.h"

namespace {

constexpr std::chrono::milliseconds kPoll{20};

} // namespace

int main(int argc, char* argv[]) {
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "lines" && argc == 4) {
        std::fputs(testsupport::HistoryStandIn::Lines(argv[2], std::atoi(argv[3]),
                                                      testsupport::HistoryStandIn::Today())
                       .c_str(),
                   stdout);
        return 0;
    }
    if (command != "serve" || argc > 3) {
        std::fprintf(stderr, "usage: history-standin serve [DAYS] | lines PAIR DAYS\n");
        return 2;
    }
    testsupport::LoopbackQuoteServer quoteServer;
    testsupport::HistoryStandIn standIn(quoteServer.port());
    if (argc == 3)
        standIn.SetKeptDays(std::atoi(argv[2]));
    std::printf("%s\n", standIn.endpointUrl().c_str());
    std::fflush(stdout);
    // Until a signal ends it: the kernel closes its sockets.
    for (std::size_t told = 0;; std::this_thread::sleep_for(kPoll)) {
        const auto requests = standIn.historyRequests();
        for (; told < requests.size(); ++told)
            std::printf("%s\n", requests[told].c_str());
        std::fflush(stdout);
    }
}
