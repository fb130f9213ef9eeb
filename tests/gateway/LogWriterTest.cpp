// The log that never holds up the server: lines in order on a file; a reader
// that does not read costs lines, counted, and never a wait; a failed write
// (a full disk, a reader gone) is tried again until it works.

#include "gateway/LogWriter.h"

#include <chrono>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/TemporaryFile.h"

namespace {

using gateway::LogWriter;
using gateway::LogWriterLimits;
using testsupport::TemporaryFile;

// Retries come soon, so that a test waits little for the one it needs.
constexpr std::chrono::milliseconds kQuickRetry{10};

std::string FileText(const TemporaryFile& file) {
    std::ifstream in(file.path(), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A pipe of one page whose write end (blocking, as stderr is) has no room
// left; ends[0] reads, ends[1] writes. Returns how many bytes fill it.
std::size_t FullPipe(int ends[2]) {
    if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) {
        return 0;
    }
    fcntl(ends[1], F_SETPIPE_SZ, 4096);
    std::size_t filled = 0;
    const std::string block(512, '.');
    for (;;) {
        const ssize_t n = write(ends[1], block.data(), block.size());
        if (n <= 0) {
            break;
        }
        filled += static_cast<std::size_t>(n);
    }
    for (const int end : {ends[0], ends[1]}) {
        fcntl(end, F_SETFL, fcntl(end, F_GETFL) & ~O_NONBLOCK);
    }
    return filled;
}

// What the pipe holds now, without waiting for more.
std::string Drain(int readEnd) {
    fcntl(readEnd, F_SETFL, fcntl(readEnd, F_GETFL) | O_NONBLOCK);
    std::string text;
    char buffer[4096];
    ssize_t n = 0;
    while ((n = read(readEnd, buffer, sizeof(buffer))) > 0) {
        text.append(buffer, static_cast<std::size_t>(n));
    }
    fcntl(readEnd, F_SETFL, fcntl(readEnd, F_GETFL) & ~O_NONBLOCK);
    return text;
}

TEST(LogWriter, WritesTheLinesInOrder) {
    TemporaryFile file;
    const int fd = open(file.path().c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    {
        LogWriter log(fd);
        log.Write("quote-server: serving");
        log.Write("second");
        log.WaitUntilWritten();
        EXPECT_EQ(FileText(file), "quote-server: serving\nsecond\n");
        log.Write("last, written on the way out");
    }
    EXPECT_EQ(FileText(file), "quote-server: serving\nsecond\nlast, written on the way out\n");
    close(fd);
}

// Nobody reads: every call returns at once, the lines past the queue's room
// are dropped, and once the reader reads the kept lines come in order with
// the count of the dropped ones after them; later lines come as before.
TEST(LogWriter, NeverWaitsForAReaderAndCountsTheLinesDropped) {
    int ends[2] = {-1, -1};
    const std::size_t filled = FullPipe(ends);
    ASSERT_GT(filled, 0U);
    LogWriterLimits limits;
    limits.maxQueuedBytes = 64;
    limits.retryAfter = kQuickRetry;
    LogWriter log(ends[1], limits);
    constexpr int kLines = 100;
    for (int i = 0; i < kLines; ++i) {
        log.Write("line " + std::to_string(i));
    }
    std::string filler(filled, '\0');
    std::size_t got = 0;
    while (got < filled) {
        const ssize_t n = read(ends[0], filler.data() + got, filled - got);
        ASSERT_GT(n, 0);
        got += static_cast<std::size_t>(n);
    }
    log.WaitUntilWritten();
    const std::string text = Drain(ends[0]);

    std::istringstream lines(text);
    std::string line;
    int next = 0;
    int kept = 0;
    int dropped = -1;
    while (std::getline(lines, line)) {
        ASSERT_EQ(dropped, -1) << "a line after the count: " << line;
        if (line.rfind("line ", 0) == 0) {
            const int number = std::stoi(line.substr(5));
            EXPECT_GE(number, next) << text;
            next = number + 1;
            ++kept;
        } else {
            ASSERT_EQ(line.rfind("quote-server: ", 0), 0U) << line;
            ASSERT_NE(line.find(" log lines were dropped"), std::string::npos) << line;
            dropped = std::stoi(line.substr(std::string("quote-server: ").size()));
        }
    }
    EXPECT_GT(dropped, 0) << text;
    EXPECT_EQ(kept + dropped, kLines) << text;

    log.Write("after");
    log.WaitUntilWritten();
    EXPECT_EQ(Drain(ends[0]), "after\n");
    close(ends[0]);
    close(ends[1]);
}

TEST(LogWriter, StopsWithoutWaitingForAReader) {
    int ends[2] = {-1, -1};
    ASSERT_GT(FullPipe(ends), 0U);
    {
        LogWriter log(ends[1]);
        log.Write("never read");
    }
    // The writer stopped, so the test goes on; the pipe got nothing more.
    std::string rest = Drain(ends[0]);
    EXPECT_EQ(rest.find("never read"), std::string::npos);
    close(ends[0]);
    close(ends[1]);
}

struct FailureCase {
    const char* name;
    // A descriptor whose writes fail.
    int (*open)();
};

void PrintTo(const FailureCase& c, std::ostream* os) {
    *os << c.name;
}

// Its writes fail with ENOSPC.
int FullDisk() {
    return open("/dev/full", O_WRONLY | O_CLOEXEC);
}

// Its writes fail with EPIPE (and would raise SIGPIPE).
int PipeWithoutReader() {
    int ends[2] = {-1, -1};
    if (pipe2(ends, O_CLOEXEC) != 0) {
        return -1;
    }
    close(ends[0]);
    return ends[1];
}

class FailedWrite : public testing::TestWithParam<FailureCase> {};

// The write fails, and fails again; then the same descriptor leads to a
// file that takes it, and the line arrives whole (the failure was neither
// fatal, nor sticky).
TEST_P(FailedWrite, IsTriedAgainUntilItWorks) {
    const int fd = GetParam().open();
    ASSERT_GE(fd, 0);
    TemporaryFile file;
    const int good = open(file.path().c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    ASSERT_GE(good, 0);
    {
        LogWriterLimits limits;
        limits.retryAfter = kQuickRetry;
        LogWriter log(fd, limits);
        log.Write("kept across the failure");
        log.WaitForFailedWrites(2);
        ASSERT_EQ(dup2(good, fd), fd);
        log.Write("and the next");
        log.WaitUntilWritten();
        EXPECT_EQ(FileText(file), "kept across the failure\nand the next\n");
    }
    close(good);
    close(fd);
}

INSTANTIATE_TEST_SUITE_P(Descriptors, FailedWrite,
                         testing::Values(FailureCase{"FullDisk", &FullDisk},
                                         FailureCase{"ReaderGone", &PipeWithoutReader}),
                         [](const testing::TestParamInfo<FailureCase>& test) {
                             return std::string(test.param.name);
                         });

} // namespace
