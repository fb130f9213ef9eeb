#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "gateway/ConnectionGuard.h"
#include "gateway/RequestLog.h"

struct MHD_Daemon;
struct MHD_Connection;
struct MHD_Response;

namespace gateway {

// One request as the HTTP layer hands it on.
struct HttpRequest {
    // Method, target, the headers the log shows, the client's port.
    LoggedRequest seen;
    std::string body;
    // The names of the query's arguments ("wsdl" of "?wsdl").
    std::vector<std::string> arguments;
    // The server's own address as this GET reached it ("127.0.0.1:4464"),
    // or empty where the socket says none.
    std::string localAddress;
    // The Authorization header's Basic credentials, as libmicrohttpd reads them.
    std::optional<std::pair<std::string, std::string>> basicCredentials;
    // Whether this is the second call for an answer that was put off.
    bool waited = false;
    // Whatever the handler keeps from the head of the request to its answer.
    std::shared_ptr<const void> state;
};

class PreparedReply;

// An answer ready to go out.
struct HttpReply {
    // An HTTP status (MHD_HTTP_...).
    int status = 0;
    std::string body;
    std::string contentType;
    std::vector<std::pair<const char*, std::string>> headers;
    // Ends the connection after the answer.
    bool close = false;
    // A 401 that asks for Basic credentials in this realm.
    std::string basicRealm;
    // Instead of an answer: ask again this much later, once. The connection
    // waits, no thread does.
    std::chrono::milliseconds postpone{0};
    // Announces the whole body, sends this many bytes of it, then ends the
    // connection (the whole body when longer).
    std::optional<std::size_t> cutAfter;
    // When set, sent instead of the fields above, but for status, which the
    // log reads.
    std::shared_ptr<const PreparedReply> prepared;
};

// An answer made once, its body, length and headers ready, then sent as it
// stands to any number of connections at once. Only status, body, content
// type and headers are taken.
class PreparedReply {
public:
    explicit PreparedReply(const HttpReply& reply);
    ~PreparedReply();
    PreparedReply(const PreparedReply&) = delete;
    PreparedReply& operator=(const PreparedReply&) = delete;

    int status() const { return m_status; }

private:
    friend class HttpLayer;

    int m_status;
    // Null when the library could not make it: the connection then ends.
    MHD_Response* m_response = nullptr;
    // The same with "Connection: close", for a server that is stopping.
    MHD_Response* m_closing = nullptr;
};

// What a server answers; called from the layer's threads, several at once.
class HttpHandler {
public:
    virtual ~HttpHandler() = default;
    // At the head of a request other than GET or HEAD: an answer given at
    // once, before the body is read, or none.
    virtual std::optional<HttpReply> AnswerHead(HttpRequest& request) = 0;
    // The request is complete.
    virtual HttpReply Answer(HttpRequest& request) = 0;
    // The request had this answer, or ended its connection with this status
    // when its body went on far past the limit.
    virtual void Answered(HttpRequest& request, int status) = 0;
};

// What the layer holds on to; the server sets every field.
struct HttpLimits {
    std::size_t maxBodySize = 0;
    std::chrono::seconds idleTimeout{0};
    // Serving threads; 0 for one per core, from 2 to 4.
    unsigned threads = 0;
    // How long Stop() waits for the requests in flight; a client that holds
    // its request open is cut off after it.
    std::chrono::milliseconds drainTime{0};
    GuardLimits guard;
};

// HTTP over libmicrohttpd: a few event-driven threads serve every connection,
// so that thousands of kept-alive clients, slow senders or readers and
// postponed answers hold no thread each. Reads requests within the body
// limit, hands them to the handler and sends its answers.
class HttpLayer {
public:
    explicit HttpLayer(HttpHandler& handler);
    ~HttpLayer();
    HttpLayer(const HttpLayer&) = delete;
    HttpLayer& operator=(const HttpLayer&) = delete;

    // Serves on a listening socket and returns its port; Stop() closes the
    // socket when it is owned, and otherwise leaves it listening for whoever
    // else holds it (a service manager, the next run). Throws
    // std::runtime_error when the library cannot serve on it.
    int Start(int listenFd, bool owned = true);
    // Stops accepting at once, lets the requests in flight be answered
    // (within the drain time of the limits), then closes every connection.
    // The listening socket is never shut down.
    void Stop();

    // The body limit applies to requests that start afterwards, the rest from
    // the next Start().
    void SetLimits(const HttpLimits& limits);
    // TCP connections accepted since construction.
    std::size_t connectionCount() const { return m_connections; }

private:
    // The libmicrohttpd callbacks, which reach the members below.
    struct Callbacks;
    // What one request has brought so far.
    struct Exchange;

    void OnHeaders(MHD_Connection* connection, Exchange& exchange);
    // False when the connection must end: the body went on far past the limit.
    bool OnBodyPiece(Exchange& exchange, std::string_view piece);
    // Answers, or suspends the connection when the answer is put off.
    void OnComplete(MHD_Connection* connection, Exchange& exchange);
    void Send(MHD_Connection* connection, Exchange& exchange, HttpReply reply);
    // Suspends the connection until its time is up, unless stopping;
    // returns whether it did.
    bool Postpone(MHD_Connection* connection, std::chrono::milliseconds delay);
    void ResumeWhenDue();

    HttpHandler& m_handler;
    ConnectionGuard m_guard;
    mutable std::mutex m_mutex;
    HttpLimits m_limits;
    // m_limits' body limit, read by every request without the lock.
    std::atomic<std::size_t> m_maxBodySize{HttpLimits{}.maxBodySize};
    std::atomic<std::size_t> m_connections{0};
    MHD_Daemon* m_daemon = nullptr;
    int m_listenFd = -1;
    bool m_ownsListenFd = false;

    // Requests between their request line and their end, and whether the
    // layer is draining them: their answers then close the connection.
    std::mutex m_flightMutex;
    std::condition_variable m_flightChanged;
    // Counted without the lock; the lock is only taken to wake Stop().
    std::atomic<std::size_t> m_inFlight{0};
    std::atomic<bool> m_draining{false};

    // Connections waiting for a postponed answer, by when they are due. A
    // connection is suspended and resumed under m_waitMutex, so that the
    // resume never comes first.
    std::mutex m_waitMutex;
    std::condition_variable m_waitChanged;
    std::multimap<std::chrono::steady_clock::time_point, MHD_Connection*> m_waiting;
    bool m_stopping = false;
    std::thread m_waitThread;
};

} // namespace gateway
