// The stand-in publisher as a program, for the tests of the real window
// against the real gateway: the 90-day file of our own figures up to today
// (UTC), and as the daily file the last of its days.
//
//   ecb-publisher serve         prints the daily file's URL, then serves
//                               until it is stopped
//   ecb-publisher lines CODE DAYS
//                               prints "YYYY-MM-DD<TAB>rate" of EUR/CODE on
//                               each day of the file among the last DAYS
//                               days, oldest first, with four decimals

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "tests/gateway/EcbTestFiles.h"
#include "tests/gateway/StandInPublisher.h"

namespace {

constexpr int kFileDays = 90;
constexpr std::chrono::seconds kIdle{1};

std::chrono::sys_days Today() {
    return std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now());
}

} // namespace

int main(int argc, char* argv[]) {
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "lines" && argc == 4) {
        const int days = std::atoi(argv[3]);
        for (int back = days - 1; back >= 0; --back) {
            const std::chrono::sys_days day = Today() - std::chrono::days(back);
            const std::chrono::weekday weekday(day);
            if (back >= kFileDays || weekday == std::chrono::Saturday ||
                weekday == std::chrono::Sunday) {
                continue;
            }
            const std::chrono::year_month_day ymd(day);
            std::printf("%04d-%02u-%02u\t%.4f\n", static_cast<int>(ymd.year()),
                        static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                        testsupport::HistoryFigure(argv[2], day));
        }
        return 0;
    }
    if (command != "serve" || argc != 2) {
        std::fprintf(stderr, "usage: ecb-publisher serve | lines CODE DAYS\n");
        return 2;
    }
    std::chrono::sys_days latest = Today();
    while (std::chrono::weekday(latest) == std::chrono::Saturday ||
           std::chrono::weekday(latest) == std::chrono::Sunday) {
        latest -= std::chrono::days(1);
    }
    testsupport::StandInPublisher publisher(
        testsupport::PublisherAnswer{{}, 200, "text/xml", testsupport::HistoryFile(latest, 1), {}});
    publisher.SetHistoryAnswer(testsupport::PublisherAnswer{
        {}, 200, "text/xml", testsupport::HistoryFile(Today(), kFileDays), {}});
    std::printf("%s\n", publisher.url().c_str());
    std::fflush(stdout);
    // Until a signal ends it: the kernel closes its sockets.
    for (;;) {
        std::this_thread::sleep_for(kIdle);
    }
}
