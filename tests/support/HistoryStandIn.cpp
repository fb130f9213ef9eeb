/*
 * Plays a gateway on loopback: history requests are answered from computed rates, in the shape the
 * test has chosen, and other GET and POST requests are forwarded to the quote server and its
 * replies handed back. The constructor registers the handlers, binds a port and starts the
 * listening thread; the destructor stops the server, then joins that thread. Handlers run on the
 * server's threads while the test calls the setters and getters, so the chosen answer, the kept
 * days and both request lists are guarded by one mutex.
 */
#include "tests/support/HistoryStandIn.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include <httplib.h>

#include "rates/RateHistory.h"

namespace testsupport {

namespace {

constexpr std::chrono::milliseconds kStartPoll{1};
constexpr std::size_t kOverLargeSize = std::size_t{1} << 20;
constexpr const char* kCsv = "text/csv; charset=utf-8";

std::string RateText(double rate) {
    char text[32];
    std::snprintf(text, sizeof text, "%.4f", rate);
    return text;
}

// A query value's leading digits as a number; 0 when it starts with none.
int LeadingNumber(const std::string& text) {
    int number = 0;
    // from_chars would accept a minus sign, so negative counts are kept out here. "30x" gives 30,
    // and a number too large for an int leaves the 0 in place.
    if (!text.empty() && text.front() != '-') {
        std::from_chars(text.data(), text.data() + text.size(), number);
    }
    return number;
}

// The request line's target, as the client wrote it.
const std::string& Target(const httplib::Request& request) {
    return request.target;
}

} // namespace

std::chrono::sys_days HistoryStandIn::Today() {
    return std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now());
}

double HistoryStandIn::Figure(const std::string& pair, std::chrono::sys_days date) {
    int letters = 0;
    // Letters count from A = 0: EURUSD gives 4+20+17+20+18+3 = 82, then 82 % 40 = 2 and a base of
    // 0.7. The two waves below move the rate at most 5 percent either way.
    for (const char c : pair)
        letters += c - 'A';
    const double base = 0.5 + (letters % 40) / 10.0;
    const double day = static_cast<double>(date.time_since_epoch().count());
    const double rate = base * (1 + 0.04 * std::sin(day / 11.0) + 0.01 * std::cos(day / 2.3));
    // Rounded to the four decimals that RateText prints, so the number and its text agree.
    return std::round(rate * 10000) / 10000;
}

std::string HistoryStandIn::Lines(const std::string& pair, int days, std::chrono::sys_days today) {
    std::string lines;
    // Today is one of the days: 3 days asked for on a Monday cover Saturday, Sunday and Monday,
    // and so give a single line.
    for (int back = days - 1; back >= 0; --back) {
        const std::chrono::sys_days date = today - std::chrono::days(back);
        const std::chrono::weekday weekday(date);
        if (weekday == std::chrono::Saturday || weekday == std::chrono::Sunday)
            continue;
        lines += rates::DateText(date) + "," + RateText(Figure(pair, date)) + "\n";
    }
    return lines;
}

HistoryStandIn::HistoryStandIn(int quoteServerPort)
    : m_quoteServerPort(quoteServerPort)
    , m_server(std::make_unique<httplib::Server>()) {
    // Must be registered ahead of the ".*" handlers, because httplib takes the first pattern that
    // matches.
    m_server->Get("/history", [this](const httplib::Request& request, httplib::Response& response) {
        Answer answer;
        int kept = 0;
        {
            std::lock_guard lock(m_mutex);
            m_historyRequests.push_back(Target(request));
            answer = m_answer;
            kept = m_keptDays;
        }
        const std::string pair = request.get_param_value("pair");
        const int days = LeadingNumber(request.get_param_value("days"));
        std::string lines = Lines(pair, std::min(days, kept), Today());
        switch (answer) {
        case Answer::Days:
            response.set_content(lines, kCsv);
            break;
        case Answer::Empty:
            response.set_content("", kCsv);
            break;
        case Answer::NotFound:
            response.status = 404;
            response.set_content("Not Found", "text/plain");
            break;
        case Answer::Malformed:
            // The bad line goes in second, after the first line break. If there are no lines, find
            // gives npos, npos + 1 wraps to 0 and the bad line stands alone.
            lines.insert(lines.find('\n') + 1,
                         rates::DateText(Today() - std::chrono::days(days)) + ",1.0x\n");
            response.set_content(lines, kCsv);
            break;
        case Answer::OverLarge:
            response.set_content(std::string(kOverLargeSize, '1'), kCsv);
            break;
        case Answer::Refused:
            response.status = 400;
            response.set_content("unknown pair " + pair + "\nsecond line\n", "text/plain");
            break;
        }
    });
    const auto passOn = [this](const httplib::Request& request, httplib::Response& response) {
        {
            std::lock_guard lock(m_mutex);
            m_passedOn.push_back(Target(request));
        }
        // The lock is released by now, so a slow quote server holds up neither the test's getters
        // nor other requests.
        httplib::Client quoteServer("127.0.0.1", m_quoteServerPort);
        httplib::Headers headers;
        for (const char* name : {"SOAPAction", "User-Agent", "Authorization"}) {
            if (request.has_header(name))
                headers.emplace(name, request.get_header_value(name));
        }
        const httplib::Result result =
            request.method == "POST" ? quoteServer.Post(Target(request), headers, request.body,
                                                        request.get_header_value("Content-Type"))
                                     : quoteServer.Get(Target(request), headers);
        if (!result) {
            response.status = 502;
            return;
        }
        response.status = result->status;
        response.set_content(result->body, result->get_header_value("Content-Type"));
    };
    m_server->Post(".*", passOn);
    m_server->Get(".*", passOn);
    m_port = m_server->bind_to_any_port("127.0.0.1");
    if (m_port <= 0)
        throw std::runtime_error("the history stand-in cannot listen on loopback");
    m_thread = std::thread([this] { m_server->listen_after_bind(); });
    // Waits until the server loop runs, so that stop() has a loop to end even if the object is
    // destroyed at once.
    while (!m_server->is_running())
        std::this_thread::sleep_for(kStartPoll);
}

HistoryStandIn::~HistoryStandIn() {
    m_server->stop();
    m_thread.join();
}

std::string HistoryStandIn::endpointUrl() const {
    return "http://127.0.0.1:" + std::to_string(m_port) + "/wsMetaInfo/mnPrices.asmx";
}

void HistoryStandIn::SetAnswer(Answer answer) {
    std::lock_guard lock(m_mutex);
    m_answer = answer;
}

void HistoryStandIn::SetKeptDays(int days) {
    std::lock_guard lock(m_mutex);
    m_keptDays = days;
}

std::vector<std::string> HistoryStandIn::historyRequests() const {
    std::lock_guard lock(m_mutex);
    return m_historyRequests;
}

std::vector<std::string> HistoryStandIn::passedOn() const {
    std::lock_guard lock(m_mutex);
    return m_passedOn;
}

} // namespace testsupport
