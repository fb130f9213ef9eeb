/*
 * Plays a publisher's web server for tests: an httplib server on a loopback port, run on its own
 * thread, gives whatever answers the test has set. Handlers run on the server's threads while the
 * test calls the setters and counters, so the state they share is guarded by m_mutex. A handler
 * copies its answer under the lock and builds the response after letting go. The condition
 * m_changed serves both hanging handlers and a test waiting for requests to arrive.
 */
#include "tests/gateway/StandInPublisher.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

#include <httplib.h>

namespace testsupport {

namespace {

constexpr std::size_t kDripPiece = 64;
constexpr std::chrono::milliseconds kDripPause{20};
constexpr std::chrono::milliseconds kStartPoll{1};

} // namespace

namespace {

// Binary mode keeps the bytes as they are on disk, without newline translation. A file that cannot
// be opened throws with its path in the message.
std::string ReadFixture(const char* path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error(std::string("cannot read ") + path);
    }
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

} // namespace

std::string FixtureDailyFile() {
    return ReadFixture(ECB_FIXTURE_FILE);
}

std::string NbuDailyFile() {
    return ReadFixture(NBU_FIXTURE_FILE);
}

// Sets up the routes before listening starts. httplib takes the first pattern that matches, in
// order of registration, so the catch-all must stay last or it would swallow the history and site
// requests.
StandInPublisher::StandInPublisher(PublisherAnswer first)
    : m_answer(std::move(first))
    , m_server(std::make_unique<httplib::Server>()) {
    m_historyAnswer.status = 404;
    m_historyAnswer.contentType = "text/html";
    // Only the status, type and body of the answer are used here, not its behaviour or location.
    // These requests do not add to m_requests, so AwaitRequests does not see them.
    m_server->Get(kHistoryPath, [this](const httplib::Request&, httplib::Response& response) {
        PublisherAnswer answer;
        {
            std::lock_guard lock(m_mutex);
            ++m_historyRequests;
            answer = m_historyAnswer;
        }
        response.status = answer.status;
        response.set_content(answer.body, answer.contentType);
    });
    m_server->Get(kSitePath, [this](const httplib::Request& request, httplib::Response& response) {
        PublisherAnswer answer{{}, 404, "text/html", "<html>Not here</html>", {}};
        {
            std::lock_guard lock(m_mutex);
            // Recorded before the lookup, so requests answered with 404 are listed too.
            m_siteTargets.push_back(request.target);
            const auto found = m_siteAnswers.find(request.get_param_value("valcode"));
            if (found != m_siteAnswers.end()) {
                answer = found->second;
            }
        }
        response.status = answer.status;
        response.set_content(answer.body, answer.contentType);
    });
    m_server->Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
        PublisherAnswer answer;
        {
            std::unique_lock lock(m_mutex);
            ++m_requests;
            m_lastTarget = request.target;
            // Announced before any hang begins, so a test can wait for a request to arrive and
            // then act while it is still held.
            m_changed.notify_all();
            answer = m_answer;
            if (answer.behaviour == PublisherAnswer::Behaviour::Hang) {
                // Waiting gives up the mutex, so other requests and the setters can go on
                // meanwhile. Once m_released is set, later hanging requests return from here at
                // once.
                m_changed.wait(lock, [this] { return m_released; });
                return;
            }
        }
        response.status = answer.status;
        if (!answer.location.empty()) {
            response.set_header("Location", answer.location);
        }
        // The content providers run after this handler has returned, so they share ownership of
        // the body instead of referring to a local.
        const auto body = std::make_shared<std::string>(std::move(answer.body));
        switch (answer.behaviour) {
        case PublisherAnswer::Behaviour::Answer:
        case PublisherAnswer::Behaviour::Hang:
            response.set_content(*body, answer.contentType);
            break;
        case PublisherAnswer::Behaviour::Drip:
            response.set_content_provider(
                body->size(), answer.contentType,
                [body](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                    std::this_thread::sleep_for(kDripPause);
                    // httplib calls again with the offset moved on by what was written: a body of
                    // 150 bytes goes out as 64, 64 and 22, with a pause before each piece.
                    sink.write(body->data() + offset, std::min(kDripPiece, body->size() - offset));
                    return true;
                });
            break;
        case PublisherAnswer::Behaviour::Drop:
            // The full size is declared but only half is sent. With 101 bytes, the first call
            // writes 50 and the next, at offset 50, returns false, which makes httplib give up the
            // response, leaving the client short.
            response.set_content_provider(
                body->size(), answer.contentType,
                [body](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                    const std::size_t half = body->size() / 2;
                    if (offset < half) {
                        sink.write(body->data() + offset, half - offset);
                        return true;
                    }
                    return false;
                });
            break;
        }
    });
    // The system picks a free port, so several publishers can run side by side. A failure throws
    // before the thread exists, leaving nothing to join.
    m_port = m_server->bind_to_any_port("127.0.0.1");
    if (m_port <= 0) {
        throw std::runtime_error("the stand-in publisher cannot listen on loopback");
    }
    m_thread = std::thread([this] { m_server->listen_after_bind(); });
    // Callers may connect as soon as the constructor returns. The destructor depends on this wait
    // too: stop() acts only on a running server, and without it the join could wait forever.
    while (!m_server->is_running()) {
        std::this_thread::sleep_for(kStartPoll);
    }
}

// Hangs must end first: the listening thread waits for its handlers when it stops, so one still
// held would block the join.
StandInPublisher::~StandInPublisher() {
    Release();
    m_server->stop();
    m_thread.join();
}

std::string StandInPublisher::url() const {
    return "http://127.0.0.1:" + std::to_string(m_port) + kPath;
}

std::string StandInPublisher::base() const {
    return "http://127.0.0.1:" + std::to_string(m_port);
}

std::string StandInPublisher::lastTarget() const {
    std::lock_guard lock(m_mutex);
    return m_lastTarget;
}

// Applies to requests that arrive from now on; one already under way keeps the copy it took.
void StandInPublisher::SetAnswer(PublisherAnswer answer) {
    std::lock_guard lock(m_mutex);
    m_answer = std::move(answer);
}

void StandInPublisher::SetHistoryAnswer(PublisherAnswer answer) {
    std::lock_guard lock(m_mutex);
    m_historyAnswer = std::move(answer);
}

std::size_t StandInPublisher::historyRequestCount() const {
    std::lock_guard lock(m_mutex);
    return m_historyRequests;
}

void StandInPublisher::SetSiteAnswer(const std::string& code, PublisherAnswer answer) {
    std::lock_guard lock(m_mutex);
    m_siteAnswers[code] = std::move(answer);
}

std::vector<std::string> StandInPublisher::siteTargets() const {
    std::lock_guard lock(m_mutex);
    return m_siteTargets;
}

// The flag is never cleared, so a publisher released once no longer hangs.
void StandInPublisher::Release() {
    std::lock_guard lock(m_mutex);
    m_released = true;
    m_changed.notify_all();
}

std::size_t StandInPublisher::requestCount() const {
    std::lock_guard lock(m_mutex);
    return m_requests;
}

// The count runs from construction, not from the previous wait: after AwaitRequests(1), the next
// request is awaited with 2. Returns at once if that many have already come.
void StandInPublisher::AwaitRequests(std::size_t count) const {
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [&] { return m_requests >= count; });
}

} // namespace testsupport
