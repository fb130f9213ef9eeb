// The quote-server program as one gateway for many converters, on loopback.
// (a) Kept-alive clients, each asking MnGetQuotes at a steady pace for a
// bounded time, driven by epoll from one thread: requests, failures and the
// answer time's percentiles (goals: no failure, p99 under 50 ms).
// (b) Thousands of idle kept-alive connections held open, each served once,
// then one new client asking once (goal: it is answered).
//
// Usage: gateway_benchmark [--server PATH] [--clients N] [--interval-ms N]
//                          [--seconds N] [--idle N] [--cache-dir DIR]
// --cache-dir serves the sets cached there (--source ecb, both publishers
// unreachable) instead of the simulated feed; --idle 0 leaves (b) out.
#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <stdexcept>
#include <string>
#include <string_view>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <queue>

#include "BuildSettings.h"
#include "quotes/SoapRequest.h"

namespace {

using Clock = std::chrono::steady_clock;

// Events beyond this number stay ready and come with the next epoll_wait.
constexpr int kEventBatch = 256;
// An answer not in by then counts as failed.
constexpr std::chrono::seconds kAnswerDeadline{5};
// Shared by all the idle connections together, counted from when the last of them has been opened.
constexpr std::chrono::seconds kIdleServeDeadline{60};

// The defaults make 200 requests a second: 1000 clients, each asking every 5000 ms. Over 30 s that
// is 6000 requests.
struct Options {
    std::string server = QUOTE_SERVER_EXECUTABLE;
    int clients = 1000;
    int intervalMs = 5000;
    int seconds = 30;
    int idle = 10000;
    std::string cacheDir;
};

// Takes flags and values in pairs. An unknown flag throws, which main turns into a message and a
// failing exit.
Options ParseOptions(int argc, char** argv) {
    Options options;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string_view flag = argv[i];
        const char* value = argv[i + 1];
        if (flag == "--server") {
            options.server = value;
        } else if (flag == "--clients") {
            options.clients = std::atoi(value);
        } else if (flag == "--interval-ms") {
            options.intervalMs = std::atoi(value);
        } else if (flag == "--seconds") {
            options.seconds = std::atoi(value);
        } else if (flag == "--idle") {
            options.idle = std::atoi(value);
        } else if (flag == "--cache-dir") {
            options.cacheDir = value;
        } else {
            throw std::invalid_argument("unknown option " + std::string(flag));
        }
    }
    return options;
}

// Lifts the soft limit to the hard one, as every connection takes a descriptor here and another in
// the server. The server inherits the limit through fork and exec, so this must run before one is
// started.
void RaiseOpenFileLimit() {
    rlimit files{};
    getrlimit(RLIMIT_NOFILE, &files);
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);
}

// The quote-server program on a free loopback port, stopped with SIGTERM
// when the object goes.
class ServerProcess {
public:
    // Starts the program with its standard output on a pipe and reads the first line from it as
    // the port. The constructor returns only once that line is in, so callers can connect at once.
    ServerProcess(const std::string& path, const std::string& cacheDir) {
        int output[2] = {-1, -1};
        // With O_CLOEXEC the program inherits neither pipe end under its own number; the copy that
        // dup2 makes on standard output does stay open.
        if (pipe2(output, O_CLOEXEC) != 0) {
            throw std::runtime_error("pipe failed");
        }
        m_pid = fork();
        if (m_pid == 0) {
            dup2(output[1], STDOUT_FILENO);
            if (cacheDir.empty()) {
                execl(path.c_str(), path.c_str(), "--seed", "1", "--log", "/dev/null", nullptr);
            } else {
                // A port on which nothing listens: the cached sets are served all along.
                execl(path.c_str(), path.c_str(), "--source", "ecb", "--cache-dir",
                      cacheDir.c_str(), "--ecb-url", "http://127.0.0.1:9/", "--nbu-url",
                      "http://127.0.0.1:9/", "--log", "/dev/null", nullptr);
            }
            // Reached only when execl failed. _exit leaves the parent's copied output buffers and
            // exit handlers alone, and the closing pipe tells the parent.
            _exit(127);
        }
        // While the parent held this end open, the read below would never see the end of the pipe
        // if the child died before printing a line.
        close(output[1]);
        std::string line;
        char byte = 0;
        while (read(output[0], &byte, 1) == 1 && byte != '\n') {
            line += byte;
        }
        close(output[0]);
        m_port = std::atoi(line.c_str());
        // An empty line reads as 0, so a failed fork, a failed exec and a server that quits early
        // all end here.
        if (m_port <= 0) {
            throw std::runtime_error("the quote server did not start: " + path);
        }
    }
    // Waits for the process to be gone, so a server started afterwards does not share the machine
    // with this one.
    ~ServerProcess() {
        kill(m_pid, SIGTERM);
        waitpid(m_pid, nullptr, 0);
    }
    // A copy would signal and wait for the same process a second time.
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    int port() const { return m_port; }

    // The server's resident memory now, in MiB.
    double RssMiB() const {
        std::ifstream status("/proc/" + std::to_string(m_pid) + "/status");
        std::string line;
        while (std::getline(status, line)) {
            if (line.rfind("VmRSS:", 0) == 0) {
                // The kernel gives the figure in kB: "VmRSS: 20480 kB" becomes 20.0. Without such
                // a line the result is 0.
                return std::atof(line.c_str() + std::strlen("VmRSS:")) / 1024.0;
            }
        }
        return 0;
    }

private:
    pid_t m_pid = -1;
    int m_port = 0;
};

// A blocking loopback connection with TCP_NODELAY, or -1.
int Connect(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return -1;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        close(fd);
        return -1;
    }
    // Turns off Nagle's algorithm, so that no part of a request is held back for an
    // acknowledgement and adds to the measured time.
    const int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
    return fd;
}

// Builds the complete HTTP request, the same for every client. The connection stays open after it,
// so Content-Length is what marks the end of the body.
std::string QuotesCall(int port) {
    const std::string body = quotes::EncodeMnGetQuotesRequest(product::kServiceNamespace, 1);
    return "POST /wsMetaInfo/mnPrices.asmx HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
           "\r\nContent-Type: text/xml; charset=utf-8\r\nSOAPAction: \"" +
           product::kServiceNamespace +
           "MnGetQuotes\"\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// Repeats because send may take only part of the bytes. The sockets are blocking, so it can wait
// for room; MSG_NOSIGNAL turns a broken connection into a false result instead of a signal.
bool SendAll(int fd, const std::string& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) {
            return false;
        }
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

// Takes one whole answer off the front of the buffer: its status, or 0 while
// it is incomplete.
int TakeAnswer(std::string& buffer, bool& quotes) {
    const std::size_t headEnd = buffer.find("\r\n\r\n");
    if (headEnd == std::string::npos) {
        return 0;
    }
    const std::string_view head(buffer.data(), headEnd);
    // The search stays within the head, so text in the body cannot match. Without the field the
    // answer is taken to end with its head.
    const std::size_t field = head.find("Content-Length: ");
    const std::size_t length =
        field == std::string_view::npos
            ? 0
            : std::strtoul(buffer.c_str() + field + std::strlen("Content-Length: "), nullptr, 10);
    // The 4 is the blank line's bytes: a head of 80 and a body of 500 need 584 in the buffer.
    // Until then the buffer and the quotes flag stay as they are.
    if (buffer.size() < headEnd + 4 + length) {
        return 0;
    }
    const int status = std::atoi(buffer.c_str() + std::strlen("HTTP/1.1 "));
    // Tells an answer that carries quotes from another one with the same status.
    quotes = std::string_view(buffer).substr(headEnd + 4, length).find("MnGetQuotesResponse") !=
             std::string_view::npos;
    // Bytes behind the answer stay in the buffer for the next call.
    buffer.erase(0, headEnd + 4 + length);
    return status;
}

// Works on a copy, since nth_element reorders it. The index is rounded down: of 6000 values, a
// share of 0.99 takes index 5939 and a share of 1 the last, the maximum.
double Percentile(std::vector<double> values, double share) {
    if (values.empty()) {
        return 0;
    }
    const auto at = static_cast<std::size_t>(share * static_cast<double>(values.size() - 1));
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(at),
                     values.end());
    return values[at];
}

// A client has at most one request counted as open; sentAt means something only while waiting is
// set. An fd of -1 marks a client without a connection.
struct Client {
    int fd = -1;
    std::string buffer;
    bool waiting = false;
    Clock::time_point sentAt;
};

// (a): every client asks at its own steady pace, staggered over one interval.
void KeptAliveClients(const Options& options, int port) {
    const std::string call = QuotesCall(port);
    const int epoll = epoll_create1(EPOLL_CLOEXEC);
    std::vector<Client> clients(static_cast<std::size_t>(options.clients));
    long failures = 0;
    for (std::size_t i = 0; i < clients.size(); ++i) {
        clients[i].fd = Connect(port);
        if (clients[i].fd < 0) {
            ++failures;
            continue;
        }
        epoll_event event{};
        event.events = EPOLLIN;
        // The client's index is the key, not its descriptor, which changes when the client
        // connects again.
        event.data.u64 = i;
        epoll_ctl(epoll, EPOLL_CTL_ADD, clients[i].fd, &event);
    }
    const auto interval = std::chrono::milliseconds(options.intervalMs);
    const Clock::time_point start = Clock::now();
    const Clock::time_point end = start + std::chrono::seconds(options.seconds);
    using Due = std::pair<Clock::time_point, std::size_t>;
    // std::greater puts the earliest due time on top; equal times go by index.
    std::priority_queue<Due, std::vector<Due>, std::greater<>> schedule;
    for (std::size_t i = 0; i < clients.size(); ++i) {
        // With 1000 clients and 5000 ms, client 1 first asks at 5 ms and client 999 at 4995 ms, so
        // the load is even from the start.
        schedule.emplace(
            start + interval * static_cast<long>(i) / static_cast<long>(clients.size()), i);
    }
    std::vector<double> latencies;
    long requests = 0;
    // Clearing the waiting flag keeps the same request from being counted again at the next due
    // time or at the end.
    auto fail = [&](Client& client) {
        ++failures;
        client.waiting = false;
        client.buffer.clear();
    };
    epoll_event events[kEventBatch];
    for (;;) {
        const Clock::time_point now = Clock::now();
        while (!schedule.empty() && schedule.top().first <= now) {
            const auto [due, index] = schedule.top();
            schedule.pop();
            Client& client = clients[index];
            // Not put back into the schedule, so a client that has no connection when its turn
            // comes asks nothing more.
            if (client.fd < 0) {
                continue;
            }
            if (client.waiting) {
                // Still no answer a whole interval later.
                fail(client);
            }
            // Past the end nothing is scheduled again, so the queue runs empty while the last
            // answers come in.
            if (due < end) {
                ++requests;
                // Taken before sending, so time spent in send counts towards the answer time.
                client.sentAt = Clock::now();
                client.waiting = true;
                if (!SendAll(client.fd, call)) {
                    fail(client);
                }
                // Counts from the due time, not from now, so a late pass of the loop does not
                // shift the client's pace.
                schedule.emplace(due + interval, index);
            }
        }
        const bool anyWaiting =
            std::any_of(clients.begin(), clients.end(), [](const Client& c) { return c.waiting; });
        // After the end the loop stays only for open requests, and for no longer than the answer
        // deadline.
        if (now >= end && (!anyWaiting || now >= end + kAnswerDeadline)) {
            break;
        }
        const Clock::time_point next =
            schedule.empty() ? now + kAnswerDeadline : schedule.top().first;
        const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(next - now);
        // The conversion to milliseconds rounds down; the extra one keeps the loop from spinning
        // when, say, 0.4 ms remain. The maximum with 0 matters because a negative timeout would
        // wait without limit.
        const int count = epoll_wait(epoll, events, kEventBatch,
                                     static_cast<int>(std::max<long>(0, wait.count()) + 1));
        for (int e = 0; e < count; ++e) {
            Client& client = clients[events[e].data.u64];
            char chunk[65536];
            // The socket is blocking, so the flag is what keeps one client from stalling the
            // others. Whatever does not fit into the chunk is reported again by the next
            // epoll_wait.
            const ssize_t n = recv(client.fd, chunk, sizeof(chunk), MSG_DONTWAIT);
            if (n <= 0) {
                if (n < 0 && errno == EAGAIN) {
                    continue;
                }
                // The server closed a kept-alive connection: the next call
                // goes on a new one.
                if (client.waiting) {
                    // The lost request is not sent again; the client next asks at its regular
                    // time.
                    fail(client);
                }
                epoll_ctl(epoll, EPOLL_CTL_DEL, client.fd, nullptr);
                close(client.fd);
                client.fd = Connect(port);
                if (client.fd >= 0) {
                    epoll_event event{};
                    event.events = EPOLLIN;
                    event.data.u64 = events[e].data.u64;
                    epoll_ctl(epoll, EPOLL_CTL_ADD, client.fd, &event);
                }
                continue;
            }
            client.buffer.append(chunk, static_cast<std::size_t>(n));
            bool quotes = false;
            const int status = TakeAnswer(client.buffer, quotes);
            // Either the answer is still incomplete or no request is open for it.
            if (status == 0 || !client.waiting) {
                continue;
            }
            const std::chrono::duration<double, std::milli> took = Clock::now() - client.sentAt;
            client.waiting = false;
            if (status == 200 && quotes) {
                latencies.push_back(took.count());
            } else {
                ++failures;
            }
        }
    }
    for (const Client& client : clients) {
        // Requests still open when the loop gave up on them.
        if (client.waiting) {
            ++failures;
        }
        if (client.fd >= 0) {
            close(client.fd);
        }
    }
    close(epoll);
    std::printf("kept-alive clients = %d, each every %d ms for %d s\n", options.clients,
                options.intervalMs, options.seconds);
    std::printf("requests = %ld, answered = %zu, failures = %ld\n", requests, latencies.size(),
                failures);
    // Only good answers are in the list, so read these figures beside the failure count. With no
    // answers all three are 0.
    std::printf("answer time p50 = %.2f ms, p99 = %.2f ms, max = %.2f ms\n",
                Percentile(latencies, 0.5), Percentile(latencies, 0.99),
                Percentile(latencies, 1.0));
    // Shows these results before the idle part starts, which can take more than a minute.
    std::fflush(stdout);
}

// (b): connections served once and then held open without a word, then one
// newcomer.
void IdleConnections(const Options& options, const ServerProcess& server) {
    const int port = server.port();
    const std::string status = "GET /status HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    const int epoll = epoll_create1(EPOLL_CLOEXEC);
    std::vector<int> fds;
    std::vector<std::string> buffers(static_cast<std::size_t>(options.idle));
    long refused = 0;
    for (int i = 0; i < options.idle; ++i) {
        const int fd = Connect(port);
        if (fd < 0 || !SendAll(fd, status)) {
            ++refused;
            if (fd >= 0) {
                close(fd);
            }
            continue;
        }
        epoll_event event{};
        event.events = EPOLLIN;
        // The position the descriptor is about to take in fds, which skips refused attempts: if
        // attempt 2 is refused, attempt 3 gets index 2. There is a buffer for each attempt, so the
        // index fits there too.
        event.data.u64 = fds.size();
        epoll_ctl(epoll, EPOLL_CTL_ADD, fd, &event);
        fds.push_back(fd);
    }
    std::size_t served = 0;
    const Clock::time_point deadline = Clock::now() + kIdleServeDeadline;
    epoll_event events[kEventBatch];
    // The one-second wait lets the deadline be checked even in silence. A connection that ends
    // before its answer is never counted as served, and the loop then runs until the deadline.
    while (served < fds.size() && Clock::now() < deadline) {
        const int count = epoll_wait(epoll, events, kEventBatch, 1000);
        for (int e = 0; e < count; ++e) {
            const std::size_t index = events[e].data.u64;
            char chunk[4096];
            const ssize_t n = recv(fds[index], chunk, sizeof(chunk), MSG_DONTWAIT);
            if (n <= 0) {
                // Taken out of epoll, which would otherwise report the ended connection again and
                // again. The descriptor stays open, so the check further down still counts it as
                // closed.
                epoll_ctl(epoll, EPOLL_CTL_DEL, fds[index], nullptr);
                continue;
            }
            buffers[index].append(chunk, static_cast<std::size_t>(n));
            bool quotes = false;
            if (TakeAnswer(buffers[index], quotes) == 200) {
                ++served;
            }
        }
    }
    // Read while the idle connections are still held and before the newcomer adds to it.
    const double rss = server.RssMiB();

    // The newcomer's time includes making the connection.
    const Clock::time_point asked = Clock::now();
    const int fd = Connect(port);
    int newcomerStatus = 0;
    if (fd >= 0 && SendAll(fd, QuotesCall(port))) {
        std::string buffer;
        bool quotes = false;
        char chunk[65536];
        while (newcomerStatus == 0) {
            const ssize_t n = recv(fd, chunk, sizeof(chunk), 0);
            if (n <= 0) {
                break;
            }
            buffer.append(chunk, static_cast<std::size_t>(n));
            newcomerStatus = TakeAnswer(buffer, quotes);
        }
        // A 200 without quotes becomes 0 and is printed as failed; other statuses are kept for the
        // report.
        if (!quotes) {
            newcomerStatus = newcomerStatus == 200 ? 0 : newcomerStatus;
        }
    }
    const std::chrono::duration<double, std::milli> took = Clock::now() - asked;
    if (fd >= 0) {
        close(fd);
    }
    // Every idle connection must still be open: nothing to read, no end.
    long closed = 0;
    for (const int idle : fds) {
        char byte = 0;
        const ssize_t n = recv(idle, &byte, 1, MSG_DONTWAIT);
        // Only "would block" shows an open and silent connection. An end, another error or an
        // unread byte counts as closed.
        if (!(n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))) {
            ++closed;
        }
        close(idle);
    }
    close(epoll);
    std::printf("idle connections = %zu of %d (refused %ld), served once = %zu, closed by the "
                "server = %ld\n",
                fds.size(), options.idle, refused, served, closed);
    std::printf("server rss with them = %.1f MiB\n", rss);
    std::printf("new client beside them: %s (status %d) in %.2f ms\n",
                newcomerStatus == 200 ? "answered" : "failed", newcomerStatus, took.count());
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    Options options;
    try {
        options = ParseOptions(argc, argv);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "gateway_benchmark: %s\n", error.what());
        return EXIT_FAILURE;
    }
    RaiseOpenFileLimit();
    // An ignored signal stays ignored through exec, so the servers start with this setting as
    // well.
    std::signal(SIGPIPE, SIG_IGN);
    try {
        {
            // The inner block ends the first server before the second one starts.
            ServerProcess server(options.server, options.cacheDir);
            KeptAliveClients(options, server.port());
        }
        if (options.idle > 0) {
            // A fresh server, so that the idle figures stand alone.
            ServerProcess server(options.server, options.cacheDir);
            IdleConnections(options, server);
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "gateway_benchmark: %s\n", error.what());
        return EXIT_FAILURE;
    }
    // Failed requests and missed goals are only printed; success here means that the benchmark ran
    // to its end.
    return EXIT_SUCCESS;
}
