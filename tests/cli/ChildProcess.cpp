/*
 * Runs programs for the tests and collects what they write. RunProcess starts one, reads its
 * output until the streams end and then waits for its exit code; BackgroundProcess keeps one
 * running and hands out its standard output line by line. Both go through Spawn, which connects
 * the pipes. An end of output is seen only once every copy of a pipe's write end is closed, so the
 * order in which descriptors are closed matters throughout.
 */
#include "tests/cli/ChildProcess.h"

#include <array>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace testsupport {

namespace {

constexpr std::size_t kReadChunk = 4096;

// Owns both ends and closes them on any exit, exceptions included; -1 marks an end that is closed
// or handed over.
struct Pipe {
    std::array<int, 2> fds{-1, -1};
    Pipe() {
        if (pipe(fds.data()) != 0) {
            throw std::runtime_error("pipe failed");
        }
    }
    ~Pipe() {
        for (int fd : fds) {
            if (fd >= 0) {
                close(fd);
            }
        }
    }
    // The caller becomes the owner and must close the descriptor.
    int TakeReadEnd() {
        const int fd = fds[0];
        fds[0] = -1;
        return fd;
    }
};

std::vector<std::string> EnvironmentWith(const std::map<std::string, std::string>& extra) {
    std::vector<std::string> entries;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        const std::string name = text.substr(0, text.find('='));
        // An inherited variable that is also in extra is dropped, so its name does not appear
        // twice with two values.
        if (!extra.contains(name)) {
            entries.push_back(text);
        }
    }
    for (const auto& [name, value] : extra) {
        entries.push_back(name + "=" + value);
    }
    return entries;
}

// The pointers borrow the strings' buffers, so texts must stay alive and unchanged while they are
// used. The closing null ends the list, as exec expects.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (std::string& text : texts) {
        pointers.push_back(text.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

pid_t Spawn(std::vector<std::string> argv, std::vector<std::string> environment, int outFd,
            int errFd, const std::vector<int>& closeInChild) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The copy made by dup2 stays open across exec even when outFd itself is marked close-on-exec,
    // as /dev/full is.
    posix_spawn_file_actions_adddup2(&actions, outFd, STDOUT_FILENO);
    if (errFd >= 0) {
        posix_spawn_file_actions_adddup2(&actions, errFd, STDERR_FILENO);
    }
    // A child holding the read end of its own pipe would count as a reader, and its writes would
    // not fail after the real reader has gone.
    for (int fd : closeInChild) {
        posix_spawn_file_actions_addclose(&actions, fd);
    }
    // A test runner may ignore SIGPIPE; the program must cope on its own.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    std::vector<char*> args = Pointers(argv);
    std::vector<char*> env = Pointers(environment);
    pid_t pid = -1;
    const int error = posix_spawnp(&pid, args[0], &actions, &attributes, args.data(), env.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawnp returns the error number itself and does not report through errno.
    if (error != 0) {
        throw std::runtime_error("cannot start " + argv[0]);
    }
    return pid;
}

} // namespace

ProcessResult RunProcess(const std::vector<std::string>& argv,
                         const std::map<std::string, std::string>& environment, Output output) {
    Pipe out;
    Pipe err;
    int outFd = out.fds[1];
    if (output == Output::FullDevice) {
        outFd = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
        if (outFd < 0) {
            throw std::runtime_error("cannot open /dev/full");
        }
        close(out.fds[1]);
        // The device takes the write end's place, so the Pipe closes it like any other descriptor.
        out.fds[1] = outFd;
    }
    if (output != Output::Captured) {
        // No reader of standard output is left, in the program or here.
        close(out.fds[0]);
        out.fds[0] = -1;
    }
    std::vector<int> closeInChild{err.fds[0]};
    if (out.fds[0] >= 0) {
        closeInChild.push_back(out.fds[0]);
    }
    const pid_t pid = Spawn(argv, EnvironmentWith(environment), outFd, err.fds[1], closeInChild);
    // The child has its own copies by now; if these stayed open, the reads below would never see
    // the end of the output.
    close(out.fds[1]);
    close(err.fds[1]);
    // Keeps the destructors from closing the same numbers again, which may belong to other files
    // by then.
    out.fds[1] = err.fds[1] = -1;

    ProcessResult result;
    // poll skips an entry whose descriptor is negative, so an uncaptured standard output needs no
    // special case.
    std::array<pollfd, 2> polls{pollfd{out.fds[0], POLLIN, 0}, pollfd{err.fds[0], POLLIN, 0}};
    std::array<std::string*, 2> sinks{&result.out, &result.err};
    std::array<char, kReadChunk> buffer{};
    int open = out.fds[0] >= 0 ? 2 : 1;
    // Both streams are drained together: a child that fills one pipe while only the other is read
    // would block for good.
    while (open > 0) {
        if (poll(polls.data(), polls.size(), -1) < 0 && errno != EINTR) {
            break;
        }
        for (std::size_t i = 0; i < polls.size(); ++i) {
            // A hang-up can arrive without readable data, and only a read then shows that the
            // stream has ended.
            if (polls[i].fd >= 0 && (polls[i].revents & (POLLIN | POLLHUP)) != 0) {
                const ssize_t n = read(polls[i].fd, buffer.data(), buffer.size());
                if (n > 0) {
                    sinks[i]->append(buffer.data(), static_cast<std::size_t>(n));
                } else {
                    polls[i].fd = -1;
                    --open;
                }
            }
        }
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // A program ended by a signal has no exit code and gives -1.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

BackgroundProcess::BackgroundProcess(const std::vector<std::string>& argv) {
    Pipe out;
    // Standard error is not redirected and goes where the test's own goes.
    m_pid = Spawn(argv, EnvironmentWith({}), out.fds[1], -1, {out.fds[0]});
    // The Pipe closes the write end on return, so ReadLine can notice when the program ends.
    m_stdout = out.TakeReadEnd();
}

BackgroundProcess::~BackgroundProcess() {
    kill(m_pid, SIGTERM);
    // Waits without a time limit, so the program must end on SIGTERM.
    waitpid(m_pid, nullptr, 0);
    close(m_stdout);
}

// Returns the next line without its newline, blocking until one is complete. Bytes read beyond it
// stay in m_buffer: after "a\nb" the call returns "a" and keeps "b" for the next one.
std::string BackgroundProcess::ReadLine() {
    std::array<char, kReadChunk> buffer{};
    for (;;) {
        const auto end = m_buffer.find('\n');
        if (end != std::string::npos) {
            std::string line = m_buffer.substr(0, end);
            m_buffer.erase(0, end + 1);
            return line;
        }
        const ssize_t n = read(m_stdout, buffer.data(), buffer.size());
        // An unfinished last line is not returned; the end of the output throws instead.
        if (n <= 0) {
            throw std::runtime_error("the program ended before writing a line");
        }
        m_buffer.append(buffer.data(), static_cast<std::size_t>(n));
    }
}

} // namespace testsupport
