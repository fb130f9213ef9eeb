#include "gateway/LogWriter.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <ctime>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace gateway {

namespace {

// A pipe or a terminal that polls writable takes a write of this size whole;
// a larger one could block the writer until a reader comes.
constexpr std::size_t kPipeWrite = PIPE_BUF;
// A file takes any size without waiting for anyone.
constexpr std::size_t kFileWrite = std::size_t{64} << 10;
// Lines that follow the last write within kStream are gathered for up to
// kGather before the next; a line alone goes out at once.
constexpr std::chrono::milliseconds kStream{10};
constexpr std::chrono::milliseconds kGather{1};

std::string DroppedLine(std::uint64_t count) {
    return "quote-server: " + std::to_string(count) + " log lines were dropped\n";
}

} // namespace

LogWriter::LogWriter(int fd, LogWriterLimits limits)
    : m_fd(fd)
    , m_limits(limits) {
    struct stat status {};
    if (fstat(fd, &status) == 0) {
        m_kind = S_ISSOCK(status.st_mode)  ? Kind::Socket
                 : S_ISREG(status.st_mode) ? Kind::File
                                           : Kind::Other;
    }
    m_wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    m_thread = std::thread([this] { Run(); });
}

LogWriter::~LogWriter() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t woken = write(m_wakeFd, &one, sizeof(one));
    m_thread.join();
    close(m_wakeFd);
}

void LogWriter::Write(std::string line) {
    line += '\n';
    bool wake = false;
    {
        std::lock_guard lock(m_mutex);
        if (m_stopping) {
            return;
        }
        if (line.size() >
            m_limits.maxQueuedBytes - std::min(m_queuedBytes, m_limits.maxQueuedBytes)) {
            ++m_dropped;
            return;
        }
        if (m_dropped > 0) {
            // In the place of the lines that had no room.
            std::string note = DroppedLine(m_dropped);
            m_dropped = 0;
            m_queuedBytes += note.size();
            m_queue.push_back(std::move(note));
        }
        m_queuedBytes += line.size();
        m_queue.push_back(std::move(line));
        wake = m_idle || m_queuedBytes >= m_limits.maxQueuedBytes / 2;
    }
    if (wake) {
        m_changed.notify_all();
    }
}

void LogWriter::WaitUntilWritten() {
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return m_queue.empty() && m_dropped == 0 && !m_writing; });
}

void LogWriter::WaitForFailedWrites(std::uint64_t count) {
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [&] { return m_failedWrites >= count; });
}

void LogWriter::TakeQueued() {
    if (m_dropped > 0) {
        m_queue.push_back(DroppedLine(m_dropped));
        m_dropped = 0;
    }
    for (const std::string& line : m_queue) {
        m_pending += line;
    }
    m_queue.clear();
    m_queuedBytes = 0;
    m_writing = m_pendingDone < m_pending.size();
}

bool LogWriter::WriteSome() {
    const char* data = m_pending.data() + m_pendingDone;
    const std::size_t left = m_pending.size() - m_pendingDone;
    ssize_t written = 0;
    switch (m_kind) {
    case Kind::Socket:
        written = send(m_fd, data, left, MSG_DONTWAIT | MSG_NOSIGNAL);
        break;
    case Kind::File:
        written = write(m_fd, data, std::min(left, kFileWrite));
        break;
    case Kind::Other:
        written = write(m_fd, data, std::min(left, kPipeWrite));
        break;
    }
    if (written > 0) {
        m_pendingDone += static_cast<std::size_t>(written);
        return true;
    }
    if (written < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) {
        return true;
    }
    if (written < 0 && errno == EPIPE) {
        // The signal of a pipe without reader is blocked on this thread:
        // taken here, so that none stays pending.
        sigset_t pipeSignal;
        sigemptyset(&pipeSignal);
        sigaddset(&pipeSignal, SIGPIPE);
        const timespec now{};
        sigtimedwait(&pipeSignal, nullptr, &now);
    }
    return false;
}

bool LogWriter::WaitForDescriptor(int timeoutMs) {
    pollfd waits[2] = {{m_wakeFd, POLLIN, 0}, {m_fd, POLLOUT, 0}};
    // Without a limit the descriptor is waited for; with one, only the time.
    const nfds_t count = timeoutMs < 0 ? 2 : 1;
    for (;;) {
        const int ready = poll(waits, count, timeoutMs);
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        return (waits[0].revents & POLLIN) == 0;
    }
}

void LogWriter::Run() {
    // A write into a pipe whose reader is gone fails with EPIPE instead of
    // ending the process.
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
    const int retryMs = static_cast<int>(std::max<std::chrono::milliseconds::rep>(
        1, std::min<std::chrono::milliseconds::rep>(m_limits.retryAfter.count(), INT_MAX)));

    std::unique_lock lock(m_mutex);
    for (;;) {
        m_idle = true;
        m_changed.wait(lock, [this] { return m_stopping || !m_queue.empty() || m_dropped > 0; });
        m_idle = false;
        if (!m_stopping && std::chrono::steady_clock::now() - m_lastBatch < kStream) {
            // Lines come in a stream (a line per call under load): a moment
            // more gathers many into one write, and spares the callers a
            // wake-up of this thread per line.
            m_changed.wait_for(lock, kGather, [this] {
                return m_stopping || m_queuedBytes >= m_limits.maxQueuedBytes / 2;
            });
        }
        if (m_stopping) {
            break;
        }
        TakeQueued();
        lock.unlock();
        bool stopping = false;
        while (!stopping && m_pendingDone < m_pending.size()) {
            stopping = !WaitForDescriptor(-1);
            if (!stopping && !WriteSome()) {
                {
                    std::lock_guard counting(m_mutex);
                    ++m_failedWrites;
                }
                m_changed.notify_all();
                stopping = !WaitForDescriptor(retryMs);
            }
        }
        lock.lock();
        if (stopping) {
            break;
        }
        m_pending.clear();
        m_pendingDone = 0;
        m_writing = false;
        m_lastBatch = std::chrono::steady_clock::now();
        m_changed.notify_all();
    }
    // The last lines, as far as the descriptor takes them without waiting.
    TakeQueued();
    lock.unlock();
    while (m_pendingDone < m_pending.size()) {
        pollfd ready{m_fd, POLLOUT, 0};
        const std::size_t before = m_pendingDone;
        if (poll(&ready, 1, 0) != 1 || (ready.revents & POLLOUT) == 0 || !WriteSome() ||
            m_pendingDone == before) {
            break;
        }
    }
}

} // namespace gateway
