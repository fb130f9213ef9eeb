// Start to window: the time from fork() to the X server's MapNotify of the
// program's first top-level window, for two programs started in turn (A/B,
// the order swapped every run), and the resident memory of each once its
// window has been shown. The X event is waited for, never polled, so the
// figure is what a user waits, not a sampling interval.
//
// Usage: start_to_map [--runs N] [--settle MS] [--title-a TITLE]
//                     [--title-b TITLE] NAME_A PROGRAM_A NAME_B PROGRAM_B
// With --title-a, program A's window is the top-level window of that title
// (_NET_WM_NAME), and the map of any earlier window (a start-up sign) is
// reported as its first feedback; otherwise the first top-level window
// counts. --title-b does the same for program B (two builds of one program). The programs inherit
// the environment (DISPLAY, the endpoint). Prints one line per launch, then the medians and the
// ratio A / B.

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>
#include <xcb/xcb.h>

namespace {

using Clock = std::chrono::steady_clock;

struct Program {
    std::string name;
    std::string path;
    std::string title;
    std::vector<double> firstSeconds;
    std::vector<double> startSeconds;
    std::vector<double> peakMiB;
};

struct Launch {
    double firstSeconds = 0;
    double seconds = 0;
    double peakMiB = 0;
};

// VmHWM of /proc/PID/status, the peak resident size, in MiB.
double PeakResidentMiB(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0)
            return std::strtod(line.c_str() + 6, nullptr) / 1024.0;
    }
    return 0;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

xcb_atom_t InternAtom(xcb_connection_t* connection, const char* name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection,
        xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
        nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return atom;
}

std::string WindowTitle(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t netWmName) {
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        connection,
        xcb_get_property(connection, 0, window, netWmName, XCB_GET_PROPERTY_TYPE_ANY, 0, 256),
        nullptr);
    std::string title;
    if (reply) {
        title.assign(static_cast<const char*>(xcb_get_property_value(reply)),
                     static_cast<std::size_t>(xcb_get_property_value_length(reply)));
        std::free(reply);
    }
    return title;
}

void Stop(pid_t pid) {
    kill(pid, SIGTERM);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

// Starts the program and waits for the map of a top-level window: with no
// window manager on the display, top-level windows are the root's children,
// and SubstructureNotify on the root reports their maps.
std::optional<Launch> Measure(xcb_connection_t* connection, const Program& program,
                              std::chrono::milliseconds settle) {
    const std::string& path = program.path;
    static const xcb_atom_t netWmName = InternAtom(connection, "_NET_WM_NAME");
    // Events of an earlier program must not count for this one.
    while (xcb_generic_event_t* stale = xcb_poll_for_event(connection))
        std::free(stale);

    const Clock::time_point start = Clock::now();
    const pid_t pid = fork();
    if (pid < 0) {
        std::perror("fork");
        return std::nullopt;
    }
    if (pid == 0) {
        execl(path.c_str(), path.c_str(), static_cast<char*>(nullptr));
        std::perror("exec");
        _exit(127);
    }

    const Clock::time_point deadline = start + std::chrono::seconds(30);
    pollfd descriptor{xcb_get_file_descriptor(connection), POLLIN, 0};
    std::optional<Clock::time_point> first;
    std::optional<Clock::time_point> mapped;
    while (!mapped && Clock::now() < deadline) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
            const auto* map = reinterpret_cast<xcb_map_notify_event_t*>(event);
            if ((event->response_type & 0x7F) == XCB_MAP_NOTIFY && !map->override_redirect) {
                const Clock::time_point now = Clock::now();
                if (!first)
                    first = now;
                if (program.title.empty() ||
                    WindowTitle(connection, map->window, netWmName) == program.title)
                    mapped = now;
            }
            std::free(event);
            if (mapped)
                break;
        }
        if (mapped)
            break;
        if (xcb_connection_has_error(connection)) {
            std::fprintf(stderr, "start_to_map: lost the X connection\n");
            break;
        }
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            std::fprintf(stderr, "start_to_map: %s ended before its window was mapped\n",
                         path.c_str());
            return std::nullopt;
        }
        poll(&descriptor, 1, 20);
    }
    if (!mapped) {
        Stop(pid);
        std::fprintf(stderr, "start_to_map: no window of %s was mapped\n", path.c_str());
        return std::nullopt;
    }
    // The first paint and the backing store come after the map: the peak is
    // read once both programs have had time to draw.
    std::this_thread::sleep_for(settle);
    Launch launch;
    launch.firstSeconds = std::chrono::duration<double>(*first - start).count();
    launch.seconds = std::chrono::duration<double>(*mapped - start).count();
    launch.peakMiB = PeakResidentMiB(pid);
    Stop(pid);
    return launch;
}

void Usage() {
    std::fprintf(stderr, "usage: start_to_map [--runs N] [--settle MS] [--title-a TITLE] "
                         "[--title-b TITLE]\n"
                         "                    NAME_A PROGRAM_A NAME_B PROGRAM_B\n");
}

} // namespace

int main(int argc, char** argv) {
    int runs = 21;
    int settleMs = 500;
    std::string titleA;
    std::string titleB;
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--runs" && i + 1 < argc)
            runs = std::atoi(argv[++i]);
        else if (arg == "--settle" && i + 1 < argc)
            settleMs = std::atoi(argv[++i]);
        else if (arg == "--title-a" && i + 1 < argc)
            titleA = argv[++i];
        else if (arg == "--title-b" && i + 1 < argc)
            titleB = argv[++i];
        else
            positional.push_back(arg);
    }
    if (positional.size() != 4 || runs < 1) {
        Usage();
        return 2;
    }
    Program programs[2] = {{positional[0], positional[1], titleA, {}, {}, {}},
                           {positional[2], positional[3], titleB, {}, {}, {}}};

    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(connection)) {
        std::fprintf(stderr, "start_to_map: cannot open the display\n");
        return 1;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber; ++i)
        xcb_screen_next(&screens);
    const std::uint32_t mask[] = {XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY};
    xcb_generic_error_t* error =
        xcb_request_check(connection, xcb_change_window_attributes_checked(
                                          connection, screens.data->root, XCB_CW_EVENT_MASK, mask));
    if (error) {
        std::fprintf(stderr, "start_to_map: cannot watch the root window\n");
        std::free(error);
        return 1;
    }

    for (int run = 0; run < runs; ++run) {
        for (int k = 0; k < 2; ++k) {
            Program& program = programs[(run + k) % 2];
            const std::optional<Launch> launch =
                Measure(connection, program, std::chrono::milliseconds(settleMs));
            if (!launch)
                return 1;
            program.firstSeconds.push_back(launch->firstSeconds);
            program.startSeconds.push_back(launch->seconds);
            program.peakMiB.push_back(launch->peakMiB);
            std::printf("run %2d %-10s first window %.4f s  window %.4f s  peak %.1f MiB\n",
                        run + 1, program.name.c_str(), launch->firstSeconds, launch->seconds,
                        launch->peakMiB);
        }
    }
    xcb_disconnect(connection);

    const double startA = Median(programs[0].startSeconds);
    const double startB = Median(programs[1].startSeconds);
    const double peakA = Median(programs[0].peakMiB);
    const double peakB = Median(programs[1].peakMiB);
    std::printf("median first_window %s = %.4f s, %s = %.4f s, ratio = %.2f\n",
                programs[0].name.c_str(), Median(programs[0].firstSeconds),
                programs[1].name.c_str(), Median(programs[1].firstSeconds),
                Median(programs[0].firstSeconds) / Median(programs[1].firstSeconds));
    std::printf("median start_to_map %s = %.4f s, %s = %.4f s, ratio = %.2f\n",
                programs[0].name.c_str(), startA, programs[1].name.c_str(), startB,
                startA / startB);
    std::printf("median peak_rss_at_map %s = %.1f MiB, %s = %.1f MiB, ratio = %.2f\n",
                programs[0].name.c_str(), peakA, programs[1].name.c_str(), peakB, peakA / peakB);
    return 0;
}
