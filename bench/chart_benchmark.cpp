// The history chart's opening beside the window's own start, both through
// the real window on an X server, against a gateway stand-in on loopback
// whose /history answers 90 days of figures and which passes the SOAP calls
// on to a quote server in the same process.
//
//   chart_benchmark [RUNS]
//
// Each run makes a new window: Start() and its first showing until the X
// server has exposed it (the window's start), then Alt+H until the chart's
// answer is in and its first picture painted (the chart's opening, its
// construction included, as every run opens it for the first time). Wall
// times, as the user waits them; medians of the runs.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <QApplication>
#include <QKeySequence>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include "base/CurlGlobal.h"
#include "tests/support/HistoryStandIn.h"
#include "tests/support/LoopbackQuoteServer.h"
#include "ui/HistoryChart.h"
#include "ui/uMainCurrencyConverter.h"

using namespace Qt::Literals::StringLiterals;
using Clock = std::chrono::steady_clock;

namespace {

constexpr double kOpeningGoalMs = 100;
constexpr int kAnswerWaitMs = 60000;

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 != 0 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

double MsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

} // namespace

int main(int argc, char* argv[]) {
    const int runs = argc > 1 ? std::atoi(argv[1]) : 20;
    if (runs < 1 || argc > 2) {
        std::fprintf(stderr, "usage: chart_benchmark [RUNS]\n");
        return 2;
    }
    base::CurlGlobal curlGlobal;
    testsupport::LoopbackQuoteServer quoteServer;
    testsupport::HistoryStandIn standIn(quoteServer.port());
    qputenv("CURRENCY_CONVERTER_ENDPOINT", QByteArray::fromStdString(standIn.endpointUrl()));
    QApplication application(argc, argv);
    QApplication::setApplicationName(u"Zorvel currency Converter"_s);

    std::vector<double> starts;
    std::vector<double> openings;
    std::size_t days = 0;
    for (int run = 0; run < runs; ++run) {
        const Clock::time_point started = Clock::now();
        ui::TmainFormCurrencyConverter form;
        if (!form.Start({}))
            return 1;
        form.findChild<QTimer*>(u"Tick"_s)->stop();
        form.show();
        if (!QTest::qWaitForWindowExposed(&form)) {
            std::fprintf(stderr, "chart_benchmark: the window was not exposed\n");
            return 1;
        }
        starts.push_back(MsSince(started));
        form.activateWindow();
        if (!QTest::qWaitForWindowActive(&form)) {
            std::fprintf(stderr, "chart_benchmark: the window was not activated\n");
            return 1;
        }

        const Clock::time_point pressed = Clock::now();
        QTest::keySequence(&form, QKeySequence(Qt::ALT | Qt::Key_H));
        auto* chart = form.findChild<ui::HistoryChart*>();
        if (!chart) {
            std::fprintf(stderr, "chart_benchmark: Alt+H opened no chart\n");
            return 1;
        }
        if (chart->waiting()) {
            QSignalSpy answered(chart, &ui::HistoryChart::answered);
            if (!answered.wait(kAnswerWaitMs)) {
                std::fprintf(stderr, "chart_benchmark: no answer from /history\n");
                return 1;
            }
        }
        chart->repaint();
        openings.push_back(MsSince(pressed));
        if (!chart->message().isEmpty()) {
            std::fprintf(stderr, "chart_benchmark: %s\n", qPrintable(chart->message()));
            return 1;
        }
        days = chart->shownDays().size();
    }
    std::printf("runs %d, %zu days on the 90-day span\n", runs, days);
    std::printf("median window start (Start() to exposed) = %.1f ms\n", Median(starts));
    std::printf("median chart opening (Alt+H to the painted 90-day chart) = %.1f ms "
                "(goal < %.0f ms), ratio to the window's start = %.2f\n",
                Median(openings), kOpeningGoalMs, Median(openings) / Median(starts));
    return 0;
}
