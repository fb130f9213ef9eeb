#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class Server;
}

namespace testsupport {

// What the stand-in publisher does with a request for the rates file.
struct PublisherAnswer {
    enum class Behaviour {
        Answer, // the status, type and body below
        Drip,   // the same, in small pieces with a pause between them
        Hang,   // nothing at all until the publisher is released or stopped
        Drop,   // the head and half the body, then the connection closes
    };
    Behaviour behaviour = Behaviour::Answer;
    int status = 200;
    std::string contentType = "text/xml";
    std::string body;
    // Sent as Location (with a 3xx status).
    std::string location;
};

// A publisher's web server, the central bank's or the National Bank of
// Ukraine's, played on a loopback port: every GET gets the answer set, but
// those of the records of past days below.
class StandInPublisher {
public:
    static constexpr const char* kPath = "/stats/eurofxref/eurofxref-daily.xml";
    static constexpr const char* kHistoryPath = "/stats/eurofxref/eurofxref-hist-90d.xml";
    // The bank's prices of one code over a span of days.
    static constexpr const char* kSitePath = "/NBU_Exchange/exchange_site";

    explicit StandInPublisher(PublisherAnswer answer);
    ~StandInPublisher();
    StandInPublisher(const StandInPublisher&) = delete;
    StandInPublisher& operator=(const StandInPublisher&) = delete;

    // http://127.0.0.1:PORT/stats/eurofxref/eurofxref-daily.xml
    std::string url() const;
    // http://127.0.0.1:PORT, the base address of the bank's service.
    std::string base() const;
    int port() const { return m_port; }
    // The path and query of the latest request.
    std::string lastTarget() const;

    void SetAnswer(PublisherAnswer answer);
    // The answer at kHistoryPath (until set: 404). Its requests are counted
    // apart from the others.
    void SetHistoryAnswer(PublisherAnswer answer);
    std::size_t historyRequestCount() const;
    // The answer at kSitePath for the code its valcode names ("xau"; until
    // set: 404), and the path and query of each request there, in order.
    void SetSiteAnswer(const std::string& code, PublisherAnswer answer);
    std::vector<std::string> siteTargets() const;
    // Ends the hangs under way.
    void Release();
    std::size_t requestCount() const;
    // Waits until this many requests have come in (the caller's deadline
    // belongs to the test runner).
    void AwaitRequests(std::size_t count) const;

private:
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    PublisherAnswer m_answer;
    PublisherAnswer m_historyAnswer;
    std::size_t m_requests = 0;
    std::size_t m_historyRequests = 0;
    std::string m_lastTarget;
    std::map<std::string, PublisherAnswer, std::less<>> m_siteAnswers;
    std::vector<std::string> m_siteTargets;
    bool m_released = false;
    std::unique_ptr<httplib::Server> m_server;
    int m_port = 0;
    std::thread m_thread;
};

// The fixture file of the tests (our own figures, in the published shape).
std::string FixtureDailyFile();
// The National Bank of Ukraine's daily file of the tests, dated 2026-12-15
// (our own figures, in the published shape).
std::string NbuDailyFile();

} // namespace testsupport
