#include "gateway/HttpLayer.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <microhttpd.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <stdexcept>
#include <string_view>
#include <unistd.h>

#include "gateway/Sockets.h"
#include "gateway/StrictHead.h"

namespace gateway {

namespace {

// Descriptors kept free of connections for the log, the source's files and
// its downloads.
constexpr rlim_t kReservedDescriptors = 64;
// A worker thread per core, a few at most: the answers are short work.
constexpr unsigned kMinWorkers = 2;
constexpr unsigned kMaxWorkers = 4;
// A chunked body that outgrows the limit is read and dropped until it ends,
// so that its client hears the refusal; past this many more bytes the
// connection ends instead.
constexpr std::size_t kDiscardedBodyLimit = std::size_t{8} << 20;
// Longer waits last this long, which no client outlasts.
constexpr std::chrono::milliseconds kLongestDelay = std::chrono::hours(24);
// What each connection holds for its request head, read buffer and answer
// head, all of it in use once the connection has served: the largest head a
// client may send is a little under this, as with most HTTP servers.
constexpr std::size_t kConnectionMemory = 8192;
// A cut answer goes out in pieces of this size.
constexpr std::size_t kCutBlockSize = 4096;

bool IsGet(std::string_view method) {
    return method == "GET" || method == "HEAD";
}

std::string Header(MHD_Connection* connection, const char* name) {
    const char* value = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, name);
    return value == nullptr ? std::string() : std::string(value);
}

bool HasHeader(MHD_Connection* connection, const char* name) {
    return MHD_lookup_connection_value(connection, MHD_HEADER_KIND, name) != nullptr;
}

int RemotePort(MHD_Connection* connection) {
    const MHD_ConnectionInfo* info =
        MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
    if (info == nullptr || info->client_addr == nullptr) {
        return 0;
    }
    sockaddr_storage address{};
    std::memcpy(&address, info->client_addr,
                info->client_addr->sa_family == AF_INET6 ? sizeof(sockaddr_in6)
                                                         : sizeof(sockaddr_in));
    return SocketPort(address);
}

// The address this connection reached the server on, as a URL names it
// ("127.0.0.1:4464", "[::1]:4464"): the socket's own numeric address, which
// is what a wildcard listener accepted on, and never the Host header, which
// the client chose. Empty when the socket says none.
std::string LocalAddress(MHD_Connection* connection) {
    const MHD_ConnectionInfo* info =
        MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
    sockaddr_storage local{};
    socklen_t length = sizeof(local);
    if (info == nullptr ||
        getsockname(info->connect_fd, reinterpret_cast<sockaddr*>(&local), &length) != 0 ||
        (local.ss_family != AF_INET && local.ss_family != AF_INET6)) {
        return {};
    }
    return SocketAddressText(local) + ":" + std::to_string(SocketPort(local));
}

ConnectionGuard::Connection* GuardOf(MHD_Connection* connection) {
    const MHD_ConnectionInfo* info =
        MHD_get_connection_info(connection, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
    return info == nullptr ? nullptr
                           : static_cast<ConnectionGuard::Connection*>(info->socket_context);
}

MHD_Result AddArgument(void* names, MHD_ValueKind, const char* key, const char*) {
    static_cast<std::vector<std::string>*>(names)->emplace_back(key == nullptr ? "" : key);
    return MHD_YES;
}

std::optional<std::pair<std::string, std::string>> BasicCredentials(MHD_Connection* connection) {
    char* password = nullptr;
    char* user = MHD_basic_auth_get_username_password(connection, &password);
    if (user == nullptr) {
        return std::nullopt;
    }
    std::pair<std::string, std::string> credentials(user, password == nullptr ? "" : password);
    MHD_free(user);
    MHD_free(password);
    return credentials;
}

} // namespace

// The members the C callbacks reach.
struct HttpLayer::Callbacks {
    static void* OnUri(void* layer, const char* uri, MHD_Connection* connection);
    static MHD_Result OnRequest(void* layer, MHD_Connection* connection, const char* url,
                                const char* method, const char* version, const char* uploadData,
                                std::size_t* uploadSize, void** context);
    static void OnCompleted(void* layer, MHD_Connection* connection, void** context,
                            MHD_RequestTerminationCode code);
    static void OnConnection(void* layer, MHD_Connection* connection, void** socketContext,
                             MHD_ConnectionNotificationCode code);
    static MHD_Result MayConnect(void* layer, const sockaddr* address, socklen_t);
};

struct HttpLayer::Exchange {
    HttpRequest request;
    std::size_t maxBodySize = 0;
    // Bytes of a body that outgrew the limit, dropped as they came.
    std::size_t discarded = 0;
    bool tooLarge = false;
    bool started = false;
    bool answered = false;
};

HttpLayer::HttpLayer(HttpHandler& handler)
    : m_handler(handler) {}

HttpLayer::~HttpLayer() {
    Stop();
}

void HttpLayer::SetLimits(const HttpLimits& limits) {
    std::lock_guard lock(m_mutex);
    m_limits = limits;
    m_maxBodySize = limits.maxBodySize;
}

int HttpLayer::Start(int listenFd, bool owned) {
    Stop();
    fcntl(listenFd, F_SETFL, fcntl(listenFd, F_GETFL) | O_NONBLOCK);
    sockaddr_storage address{};
    socklen_t addressLength = sizeof(address);
    getsockname(listenFd, reinterpret_cast<sockaddr*>(&address), &addressLength);
    const int port = SocketPort(address);

    HttpLimits limits;
    {
        std::lock_guard lock(m_mutex);
        limits = m_limits;
    }
    const rlim_t files = RaiseOpenFileLimit();
    const rlim_t byFiles =
        files > 2 * kReservedDescriptors ? files - kReservedDescriptors : kReservedDescriptors;
    // Past this, further clients wait in the listen queue until one closes.
    const auto connectionLimit =
        static_cast<unsigned>(std::min<rlim_t>(std::numeric_limits<unsigned>::max(), byFiles));
    const auto timeout =
        static_cast<unsigned>(std::max<std::chrono::seconds::rep>(1, limits.idleTimeout.count()));
    const unsigned workers = limits.threads != 0 ? limits.threads
                                                 : std::clamp(std::thread::hardware_concurrency(),
                                                              kMinWorkers, kMaxWorkers);
    {
        std::lock_guard lock(m_waitMutex);
        m_stopping = false;
    }
    m_draining = false;
    m_guard.SetLimits(limits.guard);
    m_guard.Start();
    // Each worker thread polls its own connections; suspended connections
    // wait for their answer without a thread. The threads are woken through
    // their own channel (ITC), which quiescing needs: Stop() takes the
    // listening socket back from the library first, so that the library
    // never shuts it down, and a socket handed over by the service manager
    // outlives this process and serves the next one. Not epoll: there the
    // library's quiesce races its workers over the listening socket's entry
    // in their epoll sets, and the loser aborts the process.
    m_daemon = MHD_start_daemon(
        MHD_USE_POLL_INTERNAL_THREAD | MHD_ALLOW_SUSPEND_RESUME | MHD_USE_ITC, 0,
        &Callbacks::MayConnect, this, &Callbacks::OnRequest, this, MHD_OPTION_LISTEN_SOCKET,
        listenFd, MHD_OPTION_THREAD_POOL_SIZE, workers, MHD_OPTION_CONNECTION_TIMEOUT, timeout,
        MHD_OPTION_CONNECTION_LIMIT, connectionLimit, MHD_OPTION_CONNECTION_MEMORY_LIMIT,
        kConnectionMemory, MHD_OPTION_URI_LOG_CALLBACK, &Callbacks::OnUri, this,
        MHD_OPTION_NOTIFY_COMPLETED, &Callbacks::OnCompleted, this, MHD_OPTION_NOTIFY_CONNECTION,
        &Callbacks::OnConnection, this, MHD_OPTION_END);
    if (m_daemon == nullptr) {
        m_guard.Stop();
        if (owned) {
            close(listenFd);
        }
        throw std::runtime_error("cannot serve on port " + std::to_string(port));
    }
    m_listenFd = listenFd;
    m_ownsListenFd = owned;
    m_waitThread = std::thread([this] { ResumeWhenDue(); });
    return port;
}

void HttpLayer::Stop() {
    if (m_daemon == nullptr) {
        return;
    }
    // No new connection from here on; those not yet accepted wait in the
    // socket's queue for the next server on it.
    MHD_quiesce_daemon(m_daemon);
    m_draining = true;
    std::chrono::milliseconds drainTime{0};
    {
        std::lock_guard lock(m_mutex);
        drainTime = m_limits.drainTime;
    }
    {
        // Every waiting connection goes on now and is answered 503: the
        // library must not be stopped with a connection suspended.
        std::lock_guard lock(m_waitMutex);
        m_stopping = true;
        for (const auto& [due, connection] : m_waiting) {
            MHD_resume_connection(connection);
        }
        m_waiting.clear();
    }
    m_waitChanged.notify_all();
    m_waitThread.join();
    {
        // The requests in flight are answered; kept-alive connections
        // between requests are not waited for.
        std::unique_lock lock(m_flightMutex);
        m_flightChanged.wait_for(lock, drainTime, [this] { return m_inFlight == 0; });
    }
    MHD_stop_daemon(m_daemon);
    m_daemon = nullptr;
    // Only now: the library is done with every connection, and a request
    // that trickles while the others drain still meets its deadline.
    m_guard.Stop();
    if (m_ownsListenFd) {
        close(m_listenFd);
    }
    m_listenFd = -1;
}

void* HttpLayer::Callbacks::OnUri(void* layer, const char* uri, MHD_Connection*) {
    auto* self = static_cast<HttpLayer*>(layer);
    ++self->m_inFlight;
    auto exchange = std::make_unique<Exchange>();
    exchange->request.seen.target = uri == nullptr ? "" : uri;
    return exchange.release();
}

void HttpLayer::Callbacks::OnCompleted(void* layer, MHD_Connection* connection, void** context,
                                       MHD_RequestTerminationCode) {
    ConnectionGuard::RequestDone(GuardOf(connection));
    if (*context == nullptr) {
        return;
    }
    delete static_cast<Exchange*>(*context);
    *context = nullptr;
    auto* self = static_cast<HttpLayer*>(layer);
    if (--self->m_inFlight == 0 && self->m_draining) {
        // Stop() sets m_draining before it waits and looks at the count under
        // the lock, so taking the lock here means it either sees the count
        // or is woken.
        { std::lock_guard lock(self->m_flightMutex); }
        self->m_flightChanged.notify_all();
    }
}

MHD_Result HttpLayer::Callbacks::MayConnect(void* layer, const sockaddr* address, socklen_t) {
    return static_cast<HttpLayer*>(layer)->m_guard.MayConnect(address) ? MHD_YES : MHD_NO;
}

void HttpLayer::Callbacks::OnConnection(void* layer, MHD_Connection* connection,
                                        void** socketContext, MHD_ConnectionNotificationCode code) {
    auto* self = static_cast<HttpLayer*>(layer);
    if (code == MHD_CONNECTION_NOTIFY_CLOSED) {
        self->m_guard.Closed(static_cast<ConnectionGuard::Connection*>(*socketContext));
        *socketContext = nullptr;
        return;
    }
    ++self->m_connections;
    const MHD_ConnectionInfo* info =
        MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
    const MHD_ConnectionInfo* client =
        MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
    if (info != nullptr) {
        const int on = 1;
        setsockopt(info->connect_fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
        *socketContext = self->m_guard.Opened(info->connect_fd,
                                              client == nullptr ? nullptr : client->client_addr);
    }
}

MHD_Result HttpLayer::Callbacks::OnRequest(void* layer, MHD_Connection* connection, const char*,
                                           const char* method, const char* version,
                                           const char* uploadData, std::size_t* uploadSize,
                                           void** context) {
    auto* self = static_cast<HttpLayer*>(layer);
    if (*context == nullptr) {
        *context = OnUri(layer, "", connection);
    }
    Exchange& exchange = *static_cast<Exchange*>(*context);
    if (!exchange.started) {
        exchange.started = true;
        exchange.request.seen.method = method;
        if (HeadFault(connection, method, version) != nullptr) {
            // Refused before anything reads it; the connection ends, since
            // where its next request starts is what is in doubt.
            HttpReply reply;
            reply.status = MHD_HTTP_BAD_REQUEST;
            reply.close = true;
            self->Send(connection, exchange, std::move(reply));
            return MHD_YES;
        }
        self->OnHeaders(connection, exchange);
        return MHD_YES;
    }
    if (*uploadSize > 0) {
        const bool kept = self->OnBodyPiece(exchange, std::string_view(uploadData, *uploadSize));
        *uploadSize = 0;
        // No answer can be queued while the body arrives: a body that grows
        // past the limit is dropped until it ends and then refused, or ends
        // the connection when it goes on too long; the log tells why.
        return kept ? MHD_YES : MHD_NO;
    }
    ConnectionGuard::RequestRead(GuardOf(connection));
    if (!exchange.answered) {
        self->OnComplete(connection, exchange);
    }
    return MHD_YES;
}

void HttpLayer::OnHeaders(MHD_Connection* connection, Exchange& exchange) {
    exchange.maxBodySize = m_maxBodySize;
    HttpRequest& request = exchange.request;
    LoggedRequest& seen = request.seen;
    if (IsGet(seen.method)) {
        // Answered once the request is complete: an answer before that
        // would end the kept-alive connection.
        MHD_get_connection_values(connection, MHD_GET_ARGUMENT_KIND, &AddArgument,
                                  &request.arguments);
        request.localAddress = LocalAddress(connection);
        return;
    }
    seen.soapAction = Header(connection, "SOAPAction");
    seen.contentType = Header(connection, MHD_HTTP_HEADER_CONTENT_TYPE);
    seen.userAgent = Header(connection, MHD_HTTP_HEADER_USER_AGENT);
    seen.authorization = Header(connection, MHD_HTTP_HEADER_AUTHORIZATION);
    seen.proxyAuthorization = Header(connection, MHD_HTTP_HEADER_PROXY_AUTHORIZATION);
    seen.hasExpect = HasHeader(connection, MHD_HTTP_HEADER_EXPECT);
    seen.hasContentLength = HasHeader(connection, MHD_HTTP_HEADER_CONTENT_LENGTH);
    seen.remotePort = RemotePort(connection);
    if (!seen.authorization.empty()) {
        request.basicCredentials = BasicCredentials(connection);
    }
    if (std::optional<HttpReply> reply = m_handler.AnswerHead(request)) {
        Send(connection, exchange, std::move(*reply));
        return;
    }
    const std::string announced = Header(connection, MHD_HTTP_HEADER_CONTENT_LENGTH);
    std::uint64_t length = 0;
    const auto [end, error] =
        std::from_chars(announced.data(), announced.data() + announced.size(), length);
    if (!announced.empty() && (error != std::errc() || length > exchange.maxBodySize)) {
        // Answered before the body is read: the library discards it and
        // closes the connection, and an Expect: 100-continue is never met.
        HttpReply reply;
        reply.status = MHD_HTTP_CONTENT_TOO_LARGE;
        reply.close = true;
        Send(connection, exchange, std::move(reply));
    }
}

bool HttpLayer::OnBodyPiece(Exchange& exchange, std::string_view piece) {
    std::string& body = exchange.request.body;
    if (!exchange.tooLarge && piece.size() <= exchange.maxBodySize - body.size()) {
        body.append(piece);
        return true;
    }
    if (!exchange.tooLarge) {
        exchange.tooLarge = true;
        body = std::string();
    }
    exchange.discarded += piece.size();
    if (exchange.discarded <= kDiscardedBodyLimit) {
        return true;
    }
    exchange.answered = true;
    m_handler.Answered(exchange.request, MHD_HTTP_CONTENT_TOO_LARGE);
    return false;
}

void HttpLayer::OnComplete(MHD_Connection* connection, Exchange& exchange) {
    HttpRequest& request = exchange.request;
    if (IsGet(request.seen.method)) {
        Send(connection, exchange, m_handler.Answer(request));
        return;
    }
    if (exchange.tooLarge) {
        HttpReply reply;
        reply.status = MHD_HTTP_CONTENT_TOO_LARGE;
        reply.close = true;
        Send(connection, exchange, std::move(reply));
        return;
    }
    bool stopping = false;
    if (request.waited) {
        // Only a request back from waiting is turned away while stopping.
        std::lock_guard lock(m_waitMutex);
        stopping = m_stopping;
    }
    if (!request.waited || !stopping) {
        HttpReply reply = m_handler.Answer(request);
        if (reply.postpone.count() <= 0 || request.waited) {
            Send(connection, exchange, std::move(reply));
            return;
        }
        request.waited = true;
        if (Postpone(connection, reply.postpone)) {
            return;
        }
    }
    HttpReply unavailable;
    unavailable.status = MHD_HTTP_SERVICE_UNAVAILABLE;
    Send(connection, exchange, std::move(unavailable));
}

bool HttpLayer::Postpone(MHD_Connection* connection, std::chrono::milliseconds delay) {
    {
        std::lock_guard lock(m_waitMutex);
        if (m_stopping) {
            return false;
        }
        MHD_suspend_connection(connection);
        m_waiting.emplace(std::chrono::steady_clock::now() + std::min(delay, kLongestDelay),
                          connection);
    }
    m_waitChanged.notify_all();
    return true;
}

void HttpLayer::ResumeWhenDue() {
    std::unique_lock lock(m_waitMutex);
    while (!m_stopping) {
        const auto now = std::chrono::steady_clock::now();
        while (!m_waiting.empty() && m_waiting.begin()->first <= now) {
            MHD_resume_connection(m_waiting.begin()->second);
            m_waiting.erase(m_waiting.begin());
        }
        if (m_waiting.empty()) {
            m_waitChanged.wait(lock);
        } else {
            // A copy: the wait lets go of the lock, and Stop() or a resume may
            // erase the entry meanwhile.
            const auto due = m_waiting.begin()->first;
            m_waitChanged.wait_until(lock, due);
        }
    }
}

void HttpLayer::Send(MHD_Connection* connection, Exchange& exchange, HttpReply reply) {
    if (reply.prepared) {
        MHD_Response* prepared =
            reply.close || m_draining ? reply.prepared->m_closing : reply.prepared->m_response;
        if (prepared != nullptr) {
            MHD_queue_response(connection, static_cast<unsigned>(reply.prepared->m_status),
                               prepared);
        }
        exchange.answered = true;
        m_handler.Answered(exchange.request, reply.prepared->m_status);
        return;
    }
    MHD_Response* response = nullptr;
    if (reply.cutAfter && *reply.cutAfter < reply.body.size()) {
        // The whole body announced, the first part delivered, then the
        // connection given up: the client sees it close under it.
        struct Cut {
            std::string body;
            std::size_t end;
        };
        const std::size_t size = reply.body.size();
        auto* cut = new Cut{std::move(reply.body), *reply.cutAfter};
        response = MHD_create_response_from_callback(
            size, kCutBlockSize,
            [](void* data, std::uint64_t position, char* buffer, std::size_t max) -> ssize_t {
                const auto* piece = static_cast<const Cut*>(data);
                if (position >= piece->end) {
                    return MHD_CONTENT_READER_END_WITH_ERROR;
                }
                const std::size_t count =
                    std::min<std::size_t>(max, piece->end - static_cast<std::size_t>(position));
                std::memcpy(buffer, piece->body.data() + position, count);
                return static_cast<ssize_t>(count);
            },
            cut, [](void* data) { delete static_cast<Cut*>(data); });
    } else {
        response = MHD_create_response_from_buffer(reply.body.size(), reply.body.data(),
                                                   MHD_RESPMEM_MUST_COPY);
    }
    if (response == nullptr) {
        return;
    }
    if (!reply.contentType.empty()) {
        MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, reply.contentType.c_str());
    }
    for (const auto& [name, value] : reply.headers) {
        MHD_add_response_header(response, name, value.c_str());
    }
    if (reply.close || m_draining) {
        // What is left of the body cannot be told from a next request; or
        // the server is stopping and the client must go to the next one.
        MHD_add_response_header(response, MHD_HTTP_HEADER_CONNECTION, "close");
    }
    if (reply.basicRealm.empty()) {
        MHD_queue_response(connection, static_cast<unsigned>(reply.status), response);
    } else {
        MHD_queue_basic_auth_fail_response(connection, reply.basicRealm.c_str(), response);
    }
    MHD_destroy_response(response);
    exchange.answered = true;
    m_handler.Answered(exchange.request, reply.status);
}

namespace {

// A response over bytes shared with its twin; the library holds them for as
// long as any connection sends them, which may be after the reply is gone.
MHD_Response* SharedBytesResponse(const HttpReply& reply,
                                  const std::shared_ptr<const std::string>& body, bool close) {
    auto* held = new std::shared_ptr<const std::string>(body);
    MHD_Response* response = MHD_create_response_from_buffer_with_free_callback_cls(
        body->size(), const_cast<char*>(body->data()),
        [](void* bytes) { delete static_cast<std::shared_ptr<const std::string>*>(bytes); }, held);
    if (response == nullptr) {
        delete held;
        return nullptr;
    }
    if (!reply.contentType.empty()) {
        MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, reply.contentType.c_str());
    }
    for (const auto& [name, value] : reply.headers) {
        MHD_add_response_header(response, name, value.c_str());
    }
    if (close) {
        MHD_add_response_header(response, MHD_HTTP_HEADER_CONNECTION, "close");
    }
    return response;
}

} // namespace

PreparedReply::PreparedReply(const HttpReply& reply)
    : m_status(reply.status) {
    const auto body = std::make_shared<const std::string>(reply.body);
    m_response = SharedBytesResponse(reply, body, false);
    m_closing = SharedBytesResponse(reply, body, true);
}

PreparedReply::~PreparedReply() {
    for (MHD_Response* response : {m_response, m_closing}) {
        if (response != nullptr) {
            MHD_destroy_response(response);
        }
    }
}

} // namespace gateway
