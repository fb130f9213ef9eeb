#pragma once

// The chart of a pair's history, a window of its own beside the converter.
//
// It is painted, not built of widgets: the card's navy and gold, its fonts
// and its closer; the rate over the days as a line on a date axis, the
// lowest, highest and last days marked, and the day under the pointer (or
// chosen with the arrow keys) read out. Three spans are offered, 30 days,
// 90 days and a year, all cut from one answer of the history service; the
// year only when the service keeps days beyond 90. Screen readers get the
// days of the span as a table of dates and rates and the summary as text.
//
// Opening it asks the service once (HistoryClient, off the user-interface
// thread); so does a new pair while it is open. Nothing of it exists
// before it first opens.

#include <chrono>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <QImage>
#include <QWidget>

#include "quotes/HttpTransport.h"
#include "rates/RateHistory.h"
#include "ui/HistoryClient.h"

class QAbstractButton;

namespace ui {

class ChartText;

namespace GraphicAccessibility {
class AccessibleTable;
}

class HistoryChart : public QWidget {
    Q_OBJECT

public:
    enum class Span { Month = 30, Quarter = 90, Year = HistoryClient::kDays };

    static constexpr QSize kSize{640, 400};

    // The window's parent is the converter's, which it goes with.
    HistoryChart(std::string endpointUrl, const quotes::TransportSettings& settings,
                 QWidget* parent);
    ~HistoryChart() override;

    // Shows the chart of the pair (two currency codes) and asks for its
    // history, unless it is open on that pair already.
    void Open(const QString& from, const QString& into);
    // While open, a new pair is a new chart; closed, nothing happens.
    void Follow(const QString& from, const QString& into);
    void SetDecimalSeparator(char separator);

    Span span() const { return m_span; }
    void SetSpan(Span span);
    // What the window says instead of a chart (asking, no history, a
    // failure); empty while it shows one.
    QString message() const { return m_message; }
    // The days of the span shown.
    std::span<const rates::HistoryDay> shownDays() const { return m_shown; }
    bool waiting() const { return m_waiting; }
    int requestCount() const { return m_client.requestCount(); }
    // The rectangle of the line.
    QRect plotArea() const;
    // The day under the pointer, as it is read out; empty with none.
    QString readOut() const;
    // The summary: first, last, lowest and highest days, or the message.
    QString summary() const;

Q_SIGNALS:
    // The service's answer for the pair shown has been taken in.
    void answered();

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void Ask();
    void TakeAnswer(const QString& pair, const HistoryAnswer& answer);
    void Present();
    void Describe();
    void UpdateTitle();
    void SetReadOut(std::optional<std::size_t> index);
    QString RateText(double rate) const;
    QPointF PointOf(const rates::HistoryDay& day) const;
    double ValueAt(int y) const;

    void PaintFrame(QPainter& painter) const;
    void PaintAxes(QPainter& painter) const;
    void PaintLine(QPainter& painter) const;
    void PaintMarks(QPainter& painter) const;
    void PaintReadOut(QPainter& painter) const;
    void PaintMessage(QPainter& painter) const;

    HistoryClient m_client;
    char m_decimalSeparator = '.';
    QString m_from;
    QString m_into;
    Span m_span = Span::Quarter;
    bool m_waiting = false;
    std::optional<HistoryAnswer> m_answer;
    std::chrono::sys_days m_today{};
    std::span<const rates::HistoryDay> m_shown;
    std::optional<rates::HistorySummary> m_summary;
    QString m_message;
    QString m_detail;
    // The value axis: its lowest and highest values and its step.
    double m_axisLow = 0;
    double m_axisHigh = 1;
    double m_axisStep = 1;
    std::optional<std::size_t> m_readOut;

    std::vector<QAbstractButton*> m_spanButtons;
    QAbstractButton* m_closer = nullptr;
    ChartText* m_summaryText = nullptr;
    GraphicAccessibility::AccessibleTable* m_table = nullptr;
    std::vector<ChartText*> m_cells;
};

} // namespace ui
