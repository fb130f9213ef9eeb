#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include "gateway/LogSink.h"

namespace gateway {

struct LogWriterLimits {
    // Lines waiting to be written, in bytes; further lines are dropped and
    // counted until there is room, and the count is written in their place.
    std::size_t maxQueuedBytes = std::size_t{1} << 20;
    // A write that failed (a full disk, a reader gone) is tried again this
    // much later, for as long as the writer runs.
    std::chrono::milliseconds retryAfter{1000};
};

// A log on a descriptor (not owned) that no caller ever waits for: lines go
// into a bounded queue, and one thread of its own writes them with write(2)
// as the descriptor takes them. A reader that never reads, a full disk or a
// closed pipe costs lines, never an answer, and never silences the log for
// good: the writer tries again later and goes on where it stopped.
class LogWriter : public LogSink {
public:
    explicit LogWriter(int fd, LogWriterLimits limits = {});
    // Writes what the descriptor takes at once, then stops; never waits for
    // a reader.
    ~LogWriter() override;
    LogWriter(const LogWriter&) = delete;
    LogWriter& operator=(const LogWriter&) = delete;

    void Write(std::string line) override;

    // Waits until every line so far is written, or its loss counted and the
    // count written.
    void WaitUntilWritten();
    // Waits until this many writes have failed since the start.
    void WaitForFailedWrites(std::uint64_t count);

private:
    enum class Kind { Socket, File, Other };

    void Run();
    // Moves the queued lines to m_pending; the caller holds m_mutex.
    void TakeQueued();
    // Writes some of m_pending; false when the descriptor failed.
    bool WriteSome();
    // Waits until the descriptor takes bytes, or the time passes (negative:
    // no limit), or Stop; false when stopping.
    bool WaitForDescriptor(int timeoutMs);

    const int m_fd;
    const LogWriterLimits m_limits;
    Kind m_kind = Kind::Other;
    // Wakes the writer out of a wait on the descriptor.
    int m_wakeFd = -1;

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::string> m_queue;
    std::size_t m_queuedBytes = 0;
    std::uint64_t m_dropped = 0;
    std::uint64_t m_failedWrites = 0;
    // Whether the writer holds bytes it has not written yet.
    bool m_writing = false;
    bool m_stopping = false;
    // Whether the writer waits for lines: only then does a new line need to
    // wake it.
    bool m_idle = false;

    // The writer thread's own.
    std::string m_pending;
    std::size_t m_pendingDone = 0;
    std::chrono::steady_clock::time_point m_lastBatch{};

    std::thread m_thread;
};

} // namespace gateway
