#pragma once

#include <map>
#include <string>
#include <sys/types.h>
#include <vector>

namespace testsupport {

// Output and exit status of a finished program.
struct ProcessResult {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Where a program's standard output goes.
enum class Output {
    Captured,   // into ProcessResult::out
    FullDevice, // /dev/full: every write fails with ENOSPC
    ClosedPipe, // a pipe whose reading end is closed before the program starts
};

// Runs a program to its end with extra environment variables, capturing
// standard error and, unless told otherwise, standard output. The program
// starts with SIGPIPE at its default, whatever the test's own disposition.
ProcessResult RunProcess(const std::vector<std::string>& argv,
                         const std::map<std::string, std::string>& environment = {},
                         Output output = Output::Captured);

// A program that runs beside the test (a server) and is killed with it.
class BackgroundProcess {
public:
    explicit BackgroundProcess(const std::vector<std::string>& argv);
    ~BackgroundProcess();
    BackgroundProcess(const BackgroundProcess&) = delete;
    BackgroundProcess& operator=(const BackgroundProcess&) = delete;

    // The next line the program writes on standard output, without its
    // line feed; throws when the program ends first.
    std::string ReadLine();

private:
    pid_t m_pid = -1;
    int m_stdout = -1;
    std::string m_buffer;
};

} // namespace testsupport
