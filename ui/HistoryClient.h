#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <QObject>
#include <QString>

#include "quotes/HttpTransport.h"
#include "rates/RateHistory.h"

namespace ui {

// What the history service said of one pair.
struct HistoryAnswer {
    enum class Kind {
        // The days it keeps, oldest first; none when it keeps none.
        Days,
        // A service without a history: another SOAP server, an older gateway.
        NoService,
        // It refused the request; the detail is its one-line reason.
        Refused,
        // Its answer is not a history (or too large to be one): nothing is shown.
        Unreadable,
        // No answer: the detail is the transport's text.
        Unreachable,
    };
    Kind kind = Kind::Unreachable;
    std::vector<rates::HistoryDay> days;
    QString detail;
};

// Judges one answer of GET /history.
HistoryAnswer ReadHistoryAnswer(const quotes::HttpAnswer& answer, std::size_t maxDays);

// Asks the gateway beside the quote service for a pair's history, on a
// thread of its own so that the window goes on while it waits; one request
// at a time. A new request, or the client's end, abandons the one under way
// within one wait of the transport.
class HistoryClient : public QObject {
public:
    // A year of days: the longest span the chart offers. Every shorter span
    // is cut from the same answer.
    static constexpr int kDays = 365;
    // A year of "YYYY-MM-DD,rate" lines is under 12 KB: anything much
    // larger is a fault of the server, and is not read.
    static constexpr std::size_t kMaxAnswerSize = std::size_t{64} * 1024;

    using Answered = std::function<void(const QString& pair, const HistoryAnswer& answer)>;

    // settings as the window's calls use them; the size bound is the
    // history's own.
    HistoryClient(std::string endpointUrl, quotes::TransportSettings settings, Answered answered,
                  QObject* parent = nullptr);
    ~HistoryClient() override;

    // Asks for the last kDays days of a pair ("EURUSD"); the answer comes on
    // this object's thread, unless another request or the end came first.
    void Request(const QString& pair);
    // The requests sent since construction.
    int requestCount() const { return m_requests; }

private:
    void Abandon();

    std::string m_endpointUrl;
    quotes::TransportSettings m_settings;
    Answered m_answered;
    std::shared_ptr<std::atomic<bool>> m_abandoned;
    std::thread m_worker;
    int m_requests = 0;
};

} // namespace ui
