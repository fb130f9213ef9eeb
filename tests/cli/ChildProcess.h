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

// Runs a program to its end with extra environment variables, capturing
// both output streams.
ProcessResult RunProcess(const std::vector<std::string>& argv,
                         const std::map<std::string, std::string>& environment = {});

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
