// The real window against a real quote server (CURRENCY_CONVERTER_ENDPOINT),
// started and shown as main() does, driven by its own Tick timer's timeout.
//
//   window_benchmark tick [TICKS]   CPU time of one refresh cycle, repaint
//                                   included, beside its floor: a bare libcurl
//                                   POST, a bare libxml2 parse of the same
//                                   answer and one line of text drawn and
//                                   flushed to the X server; and beside the
//                                   POST and parse alone. Blocks of each in
//                                   turn; ratios of the medians.
//   window_benchmark soak [CYCLES]  resident size after 1,000 cycles and at
//                                   the end, and the peak.
//   window_benchmark shape [TIMES]  the time to apply each window shape again
//                                   once it has been built.
//
// CPU times are the main thread's own (CLOCK_THREAD_CPUTIME_ID): the quote
// server runs in another process, and a noisy neighbour does not count.

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <vector>

#include <curl/curl.h>
#include <libxml/parser.h>

#include <QApplication>
#include <QPainter>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include "BuildSettings.h"
#include "base/CurlGlobal.h"
#include "bench/BarePost.h"
#include "quotes/SoapRequest.h"
#include "ui/DesignFonts.h"
#include "ui/uMainCurrencyConverter.h"

using namespace Qt::Literals::StringLiterals;
using namespace ui;

namespace {

constexpr double kTickCeiling = 1.25;
constexpr double kShapeCeilingMs = 1.0;
constexpr int kSoakCheckpoint = 1000;
constexpr int kBlocks = 25;

double ThreadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// A field of /proc/self/status in MiB (VmRSS, VmHWM).
double StatusMiB(const char* field) {
    std::ifstream status("/proc/self/status");
    const std::string prefix = std::string(field) + ":";
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(prefix, 0) == 0)
            return std::strtod(line.c_str() + prefix.size(), nullptr) / 1024.0;
    }
    return 0;
}

// Kernel time of this thread: sockets, polls and the X connection.
double ThreadSystemSeconds() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return static_cast<double>(usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_stime.tv_usec) * 1e-6;
}

// Thread CPU spent in the timer's signal, which queues the refresh, and in
// the events that follow: the refresh itself and the repaint it asks for.
struct TickParts {
    double signal = 0;
    double events = 0;
};
TickParts g_tickParts;

// One tick of the form's timer, then the repaint it asked for.
void Tick(QTimer* timer) {
    const double start = ThreadCpuSeconds();
    QMetaObject::invokeMethod(timer, "timeout");
    const double refreshed = ThreadCpuSeconds();
    QCoreApplication::processEvents();
    g_tickParts.signal += refreshed - start;
    g_tickParts.events += ThreadCpuSeconds() - refreshed;
}

// What a refresh cycle cannot do without: one POST of the request on a kept
// connection, and libxml2's parse of the answer into a tree.
class BareCall {
public:
    explicit BareCall(const std::string& url)
        : m_post(url) {}

    bool operator()() {
        const std::string* response = m_post();
        if (!response)
            return false;
        xmlDocPtr document = xmlReadMemory(response->data(), static_cast<int>(response->size()),
                                           nullptr, nullptr, XML_PARSE_NONET);
        if (!document)
            return false;
        xmlFreeDoc(document);
        return true;
    }

private:
    BarePost m_post;
};

// The least a window showing a fetched rate repaints per tick: one line of
// text, the size and font of the form's rate sentence, on one colour.
class LineWindow : public QWidget {
public:
    LineWindow()
        : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint) {
        setFixedSize(130, 17);
        move(0, 0);
        setFont(DesignFonts::Arial(15));
    }

    // A new text, drawn and flushed by the event loop as the form's is.
    void Show(bool odd) {
        m_text = odd ? u"1 EUR = 1.0847 USD"_s : u"1 EUR = 1.0848 USD"_s;
        update();
        QCoreApplication::processEvents();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::black);
        painter.setPen(Qt::lightGray);
        painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, m_text);
    }

private:
    QString m_text;
};

// Mean thread CPU time of one call, over a block of calls; the kernel's
// share is added to *system.
double BlockCpu(int count, const std::function<void()>& call, double* system = nullptr) {
    const double start = ThreadCpuSeconds();
    const double systemStart = ThreadSystemSeconds();
    for (int i = 0; i < count; ++i)
        call();
    if (system)
        *system += ThreadSystemSeconds() - systemStart;
    return (ThreadCpuSeconds() - start) / count;
}

int RunTicks(QTimer* timer, int ticks) {
    BareCall bare(qEnvironmentVariable("CURRENCY_CONVERTER_ENDPOINT").toStdString());
    LineWindow line;
    line.show();
    if (!QTest::qWaitForWindowExposed(&line)) {
        std::fprintf(stderr, "window_benchmark: the floor's window was not exposed\n");
        return 1;
    }
    bool bareFailed = false;
    bool odd = false;
    const auto tick = [timer] { Tick(timer); };
    const auto floor = [&] {
        bareFailed |= !bare();
        line.Show(odd = !odd);
    };
    const auto call = [&bare, &bareFailed] { bareFailed |= !bare(); };
    // Warm every path: connections, caches, the glyph cache.
    BlockCpu(50, tick);
    BlockCpu(50, floor);
    BlockCpu(50, call);
    const int perBlock = std::max(1, ticks / kBlocks);
    struct Side {
        std::function<void()> run;
        std::vector<double> cpu;
        double system = 0;
    };
    std::array<Side, 3> sides{{{tick, {}, 0}, {floor, {}, 0}, {call, {}, 0}}};
    g_tickParts = {};
    for (int block = 0; block < kBlocks; ++block) {
        // The order turns every block, so drift hits every side alike.
        for (std::size_t i = 0; i < sides.size(); ++i) {
            Side& side = sides[(i + static_cast<std::size_t>(block)) % sides.size()];
            side.cpu.push_back(BlockCpu(perBlock, side.run, &side.system));
        }
    }
    if (bareFailed) {
        std::fprintf(stderr, "window_benchmark: the bare POST failed\n");
        return 1;
    }
    const double tickUs = Median(sides[0].cpu) * 1e6;
    const double floorUs = Median(sides[1].cpu) * 1e6;
    const double callUs = Median(sides[2].cpu) * 1e6;
    std::printf("ticks %d in %d blocks of %d\n", perBlock * kBlocks, kBlocks, perBlock);
    std::printf("median tick_cpu form = %.1f us, bare POST + parse + line = %.1f us, ratio = %.2f "
                "(goal <= %.2f)\n",
                tickUs, floorUs, tickUs / floorUs, kTickCeiling);
    std::printf("median tick_cpu bare POST + parse = %.1f us, form ratio = %.2f\n", callUs,
                tickUs / callUs);
    const double timed = perBlock * kBlocks;
    std::printf("mean per tick: timer signal %.1f us, refresh and repaint %.1f us, kernel %.1f us; "
                "floor kernel %.1f us, bare call kernel %.1f us\n",
                g_tickParts.signal / timed * 1e6, g_tickParts.events / timed * 1e6,
                sides[0].system / timed * 1e6, sides[1].system / timed * 1e6,
                sides[2].system / timed * 1e6);
    return 0;
}

int RunSoak(QTimer* timer, int cycles) {
    double rssAtCheckpoint = 0;
    double peakAtCheckpoint = 0;
    for (int cycle = 1; cycle <= cycles; ++cycle) {
        Tick(timer);
        if (cycle == kSoakCheckpoint) {
            rssAtCheckpoint = StatusMiB("VmRSS");
            peakAtCheckpoint = StatusMiB("VmHWM");
        }
    }
    const double rssEnd = StatusMiB("VmRSS");
    std::printf("soak cycles %d\n", cycles);
    std::printf("peak_rss after %d cycles = %.1f MiB\n", kSoakCheckpoint, peakAtCheckpoint);
    std::printf("rss at cycle %d = %.1f MiB, at cycle %d = %.1f MiB, growth = %+.1f %% "
                "(goal within 5 %%)\n",
                kSoakCheckpoint, rssAtCheckpoint, cycles, rssEnd,
                (rssEnd / rssAtCheckpoint - 1) * 100);
    std::printf("peak_rss at the end = %.1f MiB\n", StatusMiB("VmHWM"));
    return 0;
}

int RunShapes(TmainFormCurrencyConverter& form, int times) {
    using Clock = std::chrono::steady_clock;
    const auto timed = [](const std::function<void()>& call) {
        const Clock::time_point start = Clock::now();
        call();
        return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    };
    // The compact shape was built by the start-up; the rates shape is built
    // by its first application.
    const double firstRates = timed([&form] { form.ApplyRatesShape(); });
    QCoreApplication::processEvents();
    std::vector<double> compact;
    std::vector<double> rates;
    for (int i = 0; i < times; ++i) {
        compact.push_back(timed([&form] { form.ApplyCompactShape(); }));
        QCoreApplication::processEvents();
        rates.push_back(timed([&form] { form.ApplyRatesShape(); }));
        QCoreApplication::processEvents();
    }
    std::printf("first rates shape (built) = %.3f ms\n", firstRates);
    std::printf("median shape_again compact = %.3f ms, rates = %.3f ms (goal < %.1f ms)\n",
                Median(compact), Median(rates), kShapeCeilingMs);
    return 0;
}

} // namespace

int main(int argc, char* argv[]) {
    const std::string mode = argc > 1 ? argv[1] : "";
    const int count = argc > 2 ? std::atoi(argv[2]) : 0;
    if ((mode != "tick" && mode != "soak" && mode != "shape") || argc > 3) {
        std::fprintf(stderr, "usage: window_benchmark tick|soak|shape [COUNT]\n");
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("CURRENCY_CONVERTER_ENDPOINT")) {
        std::fprintf(stderr, "window_benchmark: set CURRENCY_CONVERTER_ENDPOINT\n");
        return 2;
    }
    base::CurlGlobal curlGlobal;
    QApplication application(argc, argv);
    QApplication::setApplicationName(u"Zorvel currency Converter"_s);

    TmainFormCurrencyConverter form;
    if (!form.Start({}))
        return 1;
    auto* timer = form.findChild<QTimer*>(u"Tick"_s);
    // Only the benchmark's ticks refresh.
    timer->stop();
    form.show();
    if (!QTest::qWaitForWindowExposed(&form)) {
        std::fprintf(stderr, "window_benchmark: the window was not exposed\n");
        return 1;
    }
    if (mode == "tick")
        return RunTicks(timer, count > 0 ? count : 2000);
    if (mode == "soak")
        return RunSoak(timer, count > 0 ? count : 10000);
    return RunShapes(form, count > 0 ? count : 200);
}
