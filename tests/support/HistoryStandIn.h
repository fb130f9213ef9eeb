#pragma once

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class Server;
}

namespace testsupport {

// A gateway with a history, as the window sees one: GET /history on loopback
// answered from figures of its own, and every other request passed on to a
// quote server (its SOAP calls, its description). The figures are a day's
// rate on each working day of the last `days` calendar days up to today
// (UTC), from a formula of the pair and the date, so that a test can say
// what each day must read.
class HistoryStandIn {
public:
    enum class Answer {
        Days,
        // 200 with an empty body: a pair without a history.
        Empty,
        // 404, as a server without /history answers.
        NotFound,
        // The days with one line that is not a date and a rate.
        Malformed,
        // More bytes than any history (a megabyte of digits).
        OverLarge,
        // 400 with its one-line reason.
        Refused,
    };

    // The quote server that takes everything but /history.
    explicit HistoryStandIn(int quoteServerPort);
    ~HistoryStandIn();
    HistoryStandIn(const HistoryStandIn&) = delete;
    HistoryStandIn& operator=(const HistoryStandIn&) = delete;

    // The service endpoint on the stand-in's port.
    std::string endpointUrl() const;
    int port() const { return m_port; }

    void SetAnswer(Answer answer);
    // How many calendar days back the figures reach (90 unless told).
    void SetKeptDays(int days);

    // The targets of the GET /history requests so far.
    std::vector<std::string> historyRequests() const;
    // Every request passed on to the quote server, by target.
    std::vector<std::string> passedOn() const;

    // The figure of a pair on a day, with its four decimals: what the chart
    // must show for it.
    static double Figure(const std::string& pair, std::chrono::sys_days date);
    // "YYYY-MM-DD,rate" lines of the pair's working days from `days` back up
    // to today, oldest first.
    static std::string Lines(const std::string& pair, int days, std::chrono::sys_days today);
    static std::chrono::sys_days Today();

private:
    int m_quoteServerPort;
    std::unique_ptr<httplib::Server> m_server;
    int m_port = 0;
    std::thread m_thread;
    mutable std::mutex m_mutex;
    Answer m_answer = Answer::Days;
    int m_keptDays = 90;
    std::vector<std::string> m_historyRequests;
    std::vector<std::string> m_passedOn;
};

} // namespace testsupport
