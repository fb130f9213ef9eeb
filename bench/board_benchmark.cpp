// The companion's `board` of a 10,000-quote answer beside `xmllint --noout`
// on the same bytes, both as whole processes: CPU time (user + system, from
// wait4) of each, started in turn with the order swapped every run; medians
// and their ratio. The answer is served on loopback by a canned HTTP server,
// so the companion's run holds its two requests, two decodes and 10,000 rows
// written to a file; every run's rows are counted.
//
//   board_benchmark --cli PATH [--xmllint PATH] [--runs N]

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "tests/support/HostileAnswers.h"
#include "tests/support/RawHttpServer.h"

extern char** environ;

namespace {

constexpr double kBoardCeiling = 1.2;
constexpr std::size_t kQuotes = 10000;
constexpr int kWarmRuns = 2;

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double Seconds(const timeval& time) {
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) * 1e-6;
}

// Runs the program with its output in `output`; its CPU time in seconds, or
// a negative value when it could not run or failed.
double RunCpu(const std::vector<std::string>& command, const std::string& output) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<char*> argv;
    for (const std::string& word : command)
        argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    pid_t child = 0;
    const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        std::fprintf(stderr, "board_benchmark: cannot start %s: %s\n", argv[0],
                     std::strerror(spawned));
        return -1;
    }
    int status = 0;
    rusage usage{};
    while (wait4(child, &status, 0, &usage) < 0) {
        if (errno != EINTR)
            return -1;
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "board_benchmark: %s failed (status %d)\n", argv[0], status);
        return -1;
    }
    return Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
}

std::size_t LinesOf(const std::string& path) {
    std::ifstream file(path);
    return static_cast<std::size_t>(
        std::count(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>(), '\n'));
}

} // namespace

int main(int argc, char* argv[]) {
    std::string cli;
    std::string xmllint = "/usr/bin/xmllint";
    int runs = 21;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string flag = argv[i];
        if (flag == "--cli")
            cli = argv[i + 1];
        else if (flag == "--xmllint")
            xmllint = argv[i + 1];
        else if (flag == "--runs")
            runs = std::max(1, std::atoi(argv[i + 1]));
    }
    if (cli.empty() || argc % 2 == 0) {
        std::fprintf(stderr, "usage: board_benchmark --cli PATH [--xmllint PATH] [--runs N]\n");
        return 2;
    }

    char folderTemplate[] = "/tmp/board_benchmark.XXXXXX";
    const char* folder = mkdtemp(folderTemplate);
    if (!folder) {
        std::perror("board_benchmark: mkdtemp");
        return 1;
    }
    const std::string answerPath = std::string(folder) + "/answer.xml";
    const std::string rowsPath = std::string(folder) + "/rows";
    const std::string lintPath = std::string(folder) + "/lint";
    const std::string answer = quotes::test::QuoteAnswer(kQuotes);
    std::ofstream(answerPath, std::ios::binary) << answer;

    testsupport::RawHttpServer server(
        testsupport::CannedResponse("text/xml; charset=utf-8", answer));
    const std::string endpoint = server.url("/wsMetaInfo/mnPrices.asmx");
    setenv("CURRENCY_CONVERTER_ENDPOINT", endpoint.c_str(), 1);
    // Loopback only, whatever proxy the caller's environment names.
    setenv("no_proxy", "*", 1);
    setenv("NO_PROXY", "*", 1);

    const std::vector<std::string> board = {cli, "board"};
    const std::vector<std::string> lint = {xmllint, "--noout", answerPath};
    std::vector<double> boardCpu;
    std::vector<double> lintCpu;
    int status = 0;
    for (int run = -kWarmRuns; run < runs && status == 0; ++run) {
        double boardSeconds = 0;
        double lintSeconds = 0;
        // The order swaps every run, so drift hits both sides alike.
        if (run % 2 != 0) {
            boardSeconds = RunCpu(board, rowsPath);
            lintSeconds = RunCpu(lint, lintPath);
        } else {
            lintSeconds = RunCpu(lint, lintPath);
            boardSeconds = RunCpu(board, rowsPath);
        }
        if (boardSeconds < 0 || lintSeconds < 0) {
            status = 1;
        } else if (LinesOf(rowsPath) != kQuotes) {
            std::fprintf(stderr, "board_benchmark: the board printed %zu rows, not %zu\n",
                         LinesOf(rowsPath), kQuotes);
            status = 1;
        } else if (run >= 0) {
            boardCpu.push_back(boardSeconds);
            lintCpu.push_back(lintSeconds);
        }
    }
    std::remove(answerPath.c_str());
    std::remove(rowsPath.c_str());
    std::remove(lintPath.c_str());
    rmdir(folder);
    if (status != 0)
        return status;

    const double boardMs = Median(boardCpu) * 1e3;
    const double lintMs = Median(lintCpu) * 1e3;
    std::printf("answer %zu quotes, %zu bytes; runs %d\n", kQuotes, answer.size(), runs);
    std::printf("median board_cpu cli = %.1f ms, xmllint --noout = %.1f ms, ratio = %.2f "
                "(goal <= %.2f)\n",
                boardMs, lintMs, boardMs / lintMs, kBoardCeiling);
    return 0;
}
