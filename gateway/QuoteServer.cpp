#include "gateway/QuoteServer.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <microhttpd.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>

#include "gateway/QuoteFeed.h"
#include "gateway/SoapCallReader.h"

namespace gateway {

namespace {

constexpr const char* kDefaultContentType = "text/xml; charset=utf-8";
constexpr const char* kJsonContentType = "application/json";
constexpr int kStatusOk = 200;
constexpr int kStatusNotFound = 404;
constexpr int kStatusMethodNotAllowed = 405;
constexpr int kStatusUnavailable = 503;
constexpr int kStatusUnauthorized = 401;
constexpr int kStatusProxyAuthRequired = 407;
constexpr int kStatusServerError = 500;
constexpr int kStatusPayloadTooLarge = 413;
constexpr std::uint32_t kLoopbackNetwork = 127;
constexpr unsigned kNetworkShift = 24;
// As many as the kernel takes: a burst of new clients waits there rather
// than being refused.
constexpr int kListenBacklog = 4096;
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
// Longer delays wait this long, which no client outlasts.
constexpr std::chrono::milliseconds kLongestDelay = std::chrono::hours(24);
// What each connection holds for its request head, read buffer and answer
// head, all of it in use once the connection has served: the largest head a
// client may send is a little under this, as with most HTTP servers.
constexpr std::size_t kConnectionMemory = 8192;
// The half-answer of the drop fault goes out in pieces of this size.
constexpr std::size_t kDropBlockSize = 4096;

std::string Base64(std::string_view text) {
    static constexpr std::string_view kAlphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string encoded;
    unsigned bits = 0;
    int bitCount = 0;
    for (unsigned char c : text) {
        bits = (bits << 8) | c;
        bitCount += 8;
        while (bitCount >= 6) {
            bitCount -= 6;
            encoded += kAlphabet[(bits >> bitCount) & 0x3FU];
        }
    }
    if (bitCount > 0) {
        encoded += kAlphabet[(bits << (6 - bitCount)) & 0x3FU];
    }
    while (encoded.size() % 4 != 0) {
        encoded += '=';
    }
    return encoded;
}

bool Authorized(const std::string& sent, const std::string& expected) {
    return expected.empty() || sent == "Basic " + Base64(expected);
}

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

int SocketPort(const sockaddr_storage& address) {
    if (address.ss_family == AF_INET6) {
        sockaddr_in6 v6{};
        std::memcpy(&v6, &address, sizeof(v6));
        return ntohs(v6.sin6_port);
    }
    sockaddr_in v4{};
    std::memcpy(&v4, &address, sizeof(v4));
    return ntohs(v4.sin_port);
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

// The path of a request target, in origin form or, as a proxy is asked, in
// absolute form ("http://host/path").
std::string_view TargetPath(std::string_view target) {
    target = target.substr(0, target.find('?'));
    for (std::string_view scheme : {"http://", "https://"}) {
        if (target.size() >= scheme.size() &&
            std::equal(scheme.begin(), scheme.end(), target.begin(), [](char a, char b) {
                return a == (b >= 'A' && b <= 'Z' ? static_cast<char>(b - 'A' + 'a') : b);
            })) {
            const std::size_t slash = target.find('/', scheme.size());
            return slash == std::string_view::npos ? std::string_view("/") : target.substr(slash);
        }
    }
    return target;
}

// Raises the soft limit on open files to the hard limit, once: every
// connection is a descriptor. Returns the soft limit then in force.
rlim_t RaiseOpenFileLimit() {
    static const rlim_t limit = [] {
        rlimit files{};
        if (getrlimit(RLIMIT_NOFILE, &files) != 0) {
            return rlim_t{1024};
        }
        if (files.rlim_cur < files.rlim_max) {
            rlimit raised = files;
            raised.rlim_cur = files.rlim_max;
            if (setrlimit(RLIMIT_NOFILE, &raised) == 0) {
                files = raised;
            }
        }
        return files.rlim_cur;
    }();
    return limit;
}

std::string SocketAddressText(const sockaddr_storage& address) {
    char text[INET6_ADDRSTRLEN] = {};
    if (address.ss_family == AF_INET6) {
        sockaddr_in6 v6{};
        std::memcpy(&v6, &address, sizeof(v6));
        inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof(text));
        return std::string("[") + text + "]";
    }
    sockaddr_in v4{};
    std::memcpy(&v4, &address, sizeof(v4));
    inet_ntop(AF_INET, &v4.sin_addr, text, sizeof(text));
    return text;
}

// A non-blocking listening socket on host:port, or -1.
int Listen(const std::string& host, int port) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    if (getaddrinfo(host.empty() ? nullptr : host.c_str(), service.c_str(), &hints, &found) != 0) {
        return -1;
    }
    std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> addresses(found, &freeaddrinfo);
    for (const addrinfo* address = found; address != nullptr; address = address->ai_next) {
        const int fd =
            socket(address->ai_family, address->ai_socktype | SOCK_CLOEXEC, address->ai_protocol);
        if (fd < 0) {
            continue;
        }
        const int on = 1;
        // A restart on the same port must not wait for the old connections'
        // TIME_WAIT; accepted sockets inherit TCP_NODELAY, so that the head
        // and body of an answer do not meet the client's delayed ACK.
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
        if (bind(fd, address->ai_addr, address->ai_addrlen) == 0 &&
            listen(fd, kListenBacklog) == 0) {
            return fd;
        }
        close(fd);
    }
    return -1;
}

// The next UTF-8 sequence at the start of text: its code point and length,
// or length 0 when the bytes are no well-formed UTF-8.
std::pair<char32_t, std::size_t> DecodeUtf8(std::string_view text) {
    const auto lead = static_cast<unsigned char>(text[0]);
    std::size_t length = 0;
    char32_t point = 0;
    char32_t least = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        point = lead & 0x1FU;
        least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        point = lead & 0x0FU;
        least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        point = lead & 0x07U;
        least = 0x10000;
    } else {
        return {0, 0};
    }
    if (text.size() < length) {
        return {0, 0};
    }
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[i]);
        if ((next & 0xC0U) != 0x80U) {
            return {0, 0};
        }
        point = (point << 6) | (next & 0x3FU);
    }
    if (point < least || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) {
        return {0, 0};
    }
    return {point, length};
}

bool IsInvisibleControl(char32_t point) {
    return (point >= 0x80 && point <= 0x9F) || point == 0x061C || point == 0x200E ||
           point == 0x200F || (point >= 0x2028 && point <= 0x202E) ||
           (point >= 0x2066 && point <= 0x2069);
}

void AppendHex(std::string& out, unsigned value, int digits) {
    static constexpr std::string_view kDigits = "0123456789abcdef";
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) {
        out += kDigits[(value >> static_cast<unsigned>(shift)) & 0xFU];
    }
}

} // namespace

// The members the C callbacks reach.
struct QuoteServer::Callbacks {
    static void* OnUri(void* server, const char* uri, MHD_Connection* connection);
    static MHD_Result OnRequest(void* server, MHD_Connection* connection, const char* url,
                                const char* method, const char* version, const char* uploadData,
                                std::size_t* uploadSize, void** context);
    static void OnCompleted(void* server, MHD_Connection* connection, void** context,
                            MHD_RequestTerminationCode code);
    static void OnConnection(void* server, MHD_Connection* connection, void** socketContext,
                             MHD_ConnectionNotificationCode code);
};

struct QuoteServer::Exchange {
    LoggedRequest logged;
    std::string body;
    ServerFaults faults;
    std::size_t maxBodySize = 0;
    // Bytes of a body that outgrew the limit, dropped as they came.
    std::size_t discarded = 0;
    bool tooLarge = false;
    bool started = false;
    bool answered = false;
    bool waited = false;
};

struct QuoteServer::Reply {
    int status = kStatusOk;
    std::string body;
    std::string contentType;
    std::vector<std::pair<const char*, std::string>> headers;
    bool close = false;
    bool dropHalf = false;
};

bool IsLoopbackAddress(const std::string& host) {
    in_addr v4{};
    if (inet_pton(AF_INET, host.c_str(), &v4) == 1) {
        return ntohl(v4.s_addr) >> kNetworkShift == kLoopbackNetwork;
    }
    in6_addr v6{};
    if (inet_pton(AF_INET6, host.c_str(), &v6) == 1) {
        return IN6_IS_ADDR_LOOPBACK(&v6) != 0;
    }
    std::string lower = host;
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return lower == "localhost";
}

std::string EscapeForLog(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte == '\\') {
            out += "\\\\";
            ++i;
        } else if (byte < 0x20 || byte == 0x7F) {
            out += "\\x";
            AppendHex(out, byte, 2);
            ++i;
        } else if (byte < 0x80) {
            out += static_cast<char>(byte);
            ++i;
        } else if (const auto [point, length] = DecodeUtf8(text.substr(i)); length == 0) {
            out += "\\x";
            AppendHex(out, byte, 2);
            ++i;
        } else {
            if (IsInvisibleControl(point)) {
                out += "\\u";
                AppendHex(out, static_cast<unsigned>(point), 4);
            } else {
                out.append(text.substr(i, length));
            }
            i += length;
        }
    }
    return out;
}

QuoteServer::QuoteServer(std::uint64_t seed, std::string serviceNamespace)
    : QuoteServer(std::make_unique<SimulatedSource>(seed), std::move(serviceNamespace)) {}

QuoteServer::QuoteServer(std::unique_ptr<QuoteSource> source, std::string serviceNamespace)
    : m_source(std::move(source))
    , m_writer(std::move(serviceNamespace)) {}

QuoteServer::~QuoteServer() {
    Stop();
}

int QuoteServer::Start(const std::string& host, int port) {
    Stop();
    const int fd = Listen(host, port);
    if (fd < 0) {
        throw std::runtime_error("cannot listen on " + host + ":" + std::to_string(port));
    }
    const int bound = StartDaemon(fd);
    std::lock_guard lock(m_mutex);
    m_host = host;
    return bound;
}

int QuoteServer::StartOnSocket(int fd) {
    Stop();
    int type = 0;
    int listening = 0;
    socklen_t length = sizeof(type);
    sockaddr_storage address{};
    socklen_t addressLength = sizeof(address);
    if (getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &length) != 0 || type != SOCK_STREAM ||
        (length = sizeof(listening),
         getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &length) != 0) ||
        listening == 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &addressLength) != 0 ||
        (address.ss_family != AF_INET && address.ss_family != AF_INET6)) {
        throw std::runtime_error("descriptor " + std::to_string(fd) +
                                 " is not a listening TCP socket");
    }
    fcntl(fd, F_SETFD, fcntl(fd, F_GETFD) | FD_CLOEXEC);
    const int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
    const int bound = StartDaemon(fd);
    std::lock_guard lock(m_mutex);
    m_host = SocketAddressText(address);
    return bound;
}

int QuoteServer::StartDaemon(int listenFd) {
    fcntl(listenFd, F_SETFL, fcntl(listenFd, F_GETFL) | O_NONBLOCK);
    sockaddr_storage address{};
    socklen_t addressLength = sizeof(address);
    getsockname(listenFd, reinterpret_cast<sockaddr*>(&address), &addressLength);
    const int port = SocketPort(address);

    ServerLimits limits;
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
    const unsigned workers =
        std::clamp(std::thread::hardware_concurrency(), kMinWorkers, kMaxWorkers);
    {
        std::lock_guard lock(m_waitMutex);
        m_stopping = false;
    }
    // Each worker thread waits on its own epoll set for many connections;
    // suspended connections wait out the delay fault without a thread.
    m_daemon = MHD_start_daemon(
        MHD_USE_EPOLL_INTERNAL_THREAD | MHD_ALLOW_SUSPEND_RESUME, 0, nullptr, nullptr,
        &Callbacks::OnRequest, this, MHD_OPTION_LISTEN_SOCKET, listenFd,
        MHD_OPTION_THREAD_POOL_SIZE, workers, MHD_OPTION_CONNECTION_TIMEOUT, timeout,
        MHD_OPTION_CONNECTION_LIMIT, connectionLimit, MHD_OPTION_CONNECTION_MEMORY_LIMIT,
        kConnectionMemory, MHD_OPTION_URI_LOG_CALLBACK, &Callbacks::OnUri, this,
        MHD_OPTION_NOTIFY_COMPLETED, &Callbacks::OnCompleted, this, MHD_OPTION_NOTIFY_CONNECTION,
        &Callbacks::OnConnection, this, MHD_OPTION_END);
    if (m_daemon == nullptr) {
        close(listenFd);
        throw std::runtime_error("cannot serve on port " + std::to_string(port));
    }
    m_waitThread = std::thread([this] { ResumeWhenDue(); });
    std::lock_guard lock(m_mutex);
    m_port = port;
    return port;
}

void QuoteServer::Stop() {
    if (m_daemon == nullptr) {
        return;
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
    MHD_stop_daemon(m_daemon);
    m_daemon = nullptr;
}

std::string QuoteServer::endpointUrl() const {
    std::lock_guard lock(m_mutex);
    return "http://" + m_host + ":" + std::to_string(m_port) + kServicePath;
}

void QuoteServer::SetFaults(const ServerFaults& faults) {
    std::lock_guard lock(m_mutex);
    m_faults = faults;
}

void QuoteServer::SetLimits(const ServerLimits& limits) {
    std::lock_guard lock(m_mutex);
    m_limits = limits;
    TrimLog();
}

void QuoteServer::TrimLog() {
    while (!m_requests.empty() && (m_requests.size() > m_limits.maxLoggedRequests ||
                                   m_loggedBodyBytes > m_limits.maxLoggedBodyBytes)) {
        m_loggedBodyBytes -= m_requests.front().body.size();
        m_requests.pop_front();
    }
}

void QuoteServer::SetLogStream(std::ostream* log) {
    std::lock_guard lock(m_mutex);
    m_log = log;
}

std::vector<LoggedRequest> QuoteServer::requests() const {
    std::lock_guard lock(m_mutex);
    return {m_requests.begin(), m_requests.end()};
}

void* QuoteServer::Callbacks::OnUri(void*, const char* uri, MHD_Connection*) {
    auto exchange = std::make_unique<Exchange>();
    exchange->logged.target = uri == nullptr ? "" : uri;
    return exchange.release();
}

void QuoteServer::Callbacks::OnCompleted(void*, MHD_Connection*, void** context,
                                         MHD_RequestTerminationCode) {
    delete static_cast<Exchange*>(*context);
    *context = nullptr;
}

void QuoteServer::Callbacks::OnConnection(void* server, MHD_Connection* connection, void**,
                                          MHD_ConnectionNotificationCode code) {
    if (code != MHD_CONNECTION_NOTIFY_STARTED) {
        return;
    }
    ++static_cast<QuoteServer*>(server)->m_connections;
    const MHD_ConnectionInfo* info =
        MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
    if (info != nullptr) {
        const int on = 1;
        setsockopt(info->connect_fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
    }
}

MHD_Result QuoteServer::Callbacks::OnRequest(void* server, MHD_Connection* connection, const char*,
                                             const char* method, const char*,
                                             const char* uploadData, std::size_t* uploadSize,
                                             void** context) {
    auto* self = static_cast<QuoteServer*>(server);
    if (*context == nullptr) {
        *context = OnUri(server, "", connection);
    }
    Exchange& exchange = *static_cast<Exchange*>(*context);
    if (!exchange.started) {
        exchange.started = true;
        exchange.logged.method = method;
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
    if (!exchange.answered) {
        self->OnComplete(connection, exchange);
    }
    return MHD_YES;
}

void QuoteServer::OnHeaders(MHD_Connection* connection, Exchange& exchange) {
    {
        std::lock_guard lock(m_mutex);
        exchange.faults = m_faults;
        exchange.maxBodySize = m_limits.maxBodySize;
    }
    LoggedRequest& logged = exchange.logged;
    const std::string_view path = TargetPath(logged.target);
    const bool service = path == kServicePath;
    if (IsGet(logged.method)) {
        // Answered once the request is complete: an answer before that
        // would end the kept-alive connection.
        return;
    }
    if (!service || logged.method != "POST") {
        Reply reply;
        reply.status = service ? kStatusMethodNotAllowed : kStatusNotFound;
        if (service) {
            reply.headers.emplace_back("Allow", "GET, HEAD, POST");
        }
        Send(connection, exchange, std::move(reply));
        return;
    }
    logged.soapAction = Header(connection, "SOAPAction");
    logged.contentType = Header(connection, "Content-Type");
    logged.userAgent = Header(connection, "User-Agent");
    logged.authorization = Header(connection, "Authorization");
    logged.proxyAuthorization = Header(connection, "Proxy-Authorization");
    logged.hasExpect = HasHeader(connection, "Expect");
    logged.hasContentLength = HasHeader(connection, "Content-Length");
    logged.remotePort = RemotePort(connection);
    const std::string announced = Header(connection, "Content-Length");
    std::uint64_t length = 0;
    const auto [end, error] =
        std::from_chars(announced.data(), announced.data() + announced.size(), length);
    if (!announced.empty() && (error != std::errc() || length > exchange.maxBodySize)) {
        // Answered before the body is read: the library discards it and
        // closes the connection, and an Expect: 100-continue is never met.
        Reply reply;
        reply.status = kStatusPayloadTooLarge;
        reply.close = true;
        Send(connection, exchange, std::move(reply));
    }
}

bool QuoteServer::OnBodyPiece(Exchange& exchange, std::string_view piece) {
    if (!exchange.tooLarge && piece.size() <= exchange.maxBodySize - exchange.body.size()) {
        exchange.body.append(piece);
        return true;
    }
    if (!exchange.tooLarge) {
        exchange.tooLarge = true;
        exchange.body = std::string();
    }
    exchange.discarded += piece.size();
    if (exchange.discarded <= kDiscardedBodyLimit) {
        return true;
    }
    exchange.logged.status = kStatusPayloadTooLarge;
    exchange.answered = true;
    Log(exchange.logged);
    Keep(exchange.logged);
    return false;
}

void QuoteServer::OnComplete(MHD_Connection* connection, Exchange& exchange) {
    if (IsGet(exchange.logged.method)) {
        Send(connection, exchange, AnswerGet(connection, exchange));
        return;
    }
    if (exchange.tooLarge) {
        Reply reply;
        reply.status = kStatusPayloadTooLarge;
        reply.close = true;
        Send(connection, exchange, std::move(reply));
        return;
    }
    if (exchange.faults.delay.count() > 0 && !exchange.waited) {
        exchange.waited = true;
        if (Postpone(connection, exchange.faults.delay)) {
            return;
        }
    }
    bool stopping = false;
    {
        std::lock_guard lock(m_waitMutex);
        stopping = m_stopping;
    }
    if (exchange.waited && stopping) {
        Reply reply;
        reply.status = kStatusUnavailable;
        Send(connection, exchange, std::move(reply));
        return;
    }
    Send(connection, exchange, Answer(exchange));
}

bool QuoteServer::Postpone(MHD_Connection* connection, std::chrono::milliseconds delay) {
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

void QuoteServer::ResumeWhenDue() {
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

QuoteServer::Reply QuoteServer::AnswerGet(MHD_Connection* connection, const Exchange& exchange) {
    const std::string_view path = TargetPath(exchange.logged.target);
    Reply reply;
    if (path == kServicePath &&
        MHD_lookup_connection_value_n(connection, MHD_GET_ARGUMENT_KIND, "wsdl", 4, nullptr,
                                      nullptr) == MHD_YES) {
        reply.body = m_writer.ServiceDescription(endpointUrl());
        reply.contentType = kDefaultContentType;
    } else if (path == kStatusPath) {
        std::lock_guard lock(m_mutex);
        reply.body = m_source->StatusJson() + "\n";
        reply.contentType = kJsonContentType;
    } else {
        reply.status = kStatusNotFound;
    }
    return reply;
}

QuoteServer::Reply QuoteServer::Answer(Exchange& exchange) {
    const ServerFaults& faults = exchange.faults;
    LoggedRequest& logged = exchange.logged;
    Reply reply;
    if (!Authorized(logged.proxyAuthorization, faults.proxyAuth)) {
        reply.status = kStatusProxyAuthRequired;
        reply.headers.emplace_back("Proxy-Authenticate", "Basic realm=\"quote proxy\"");
        return reply;
    }
    if (!Authorized(logged.authorization, faults.basicAuth)) {
        reply.status = kStatusUnauthorized;
        reply.headers.emplace_back("WWW-Authenticate", "Basic realm=\"quote server\"");
        return reply;
    }
    if (faults.statusCode != 0) {
        reply.status = faults.statusCode;
        reply.body = "<html><body>Quote server fault switch</body></html>";
        reply.contentType = "text/html";
        return reply;
    }
    reply.contentType = faults.contentType.empty() ? kDefaultContentType : faults.contentType;
    if (!faults.bodyOverride.empty()) {
        reply.body = faults.bodyOverride;
        return reply;
    }
    try {
        const SoapCall call = ReadSoapCall(exchange.body);
        logged.operation = call.operation;
        std::vector<SourceSlot> snapshot;
        {
            std::lock_guard lock(m_mutex);
            snapshot = m_source->NextSnapshot(call.classId);
        }
        if (!faults.soapFault.empty()) {
            reply.status = kStatusServerError;
            reply.body = m_writer.Fault("Server", faults.soapFault);
        } else if (call.operation == "MnGetQuotes") {
            if (faults.emptyArray) {
                snapshot.clear();
            }
            reply.body = m_writer.GetQuotesResponse(snapshot, faults.encoding);
        } else {
            std::optional<quotes::mnQuote> found;
            for (const SourceSlot& slot : snapshot) {
                if (slot && slot->MnInstrumentid == call.instrumentId) {
                    found = slot;
                }
            }
            reply.body = m_writer.GetQuotesByInstrumentResponse(found, faults.encoding);
        }
    } catch (const BadCallError& error) {
        reply.status = kStatusServerError;
        reply.body = m_writer.Fault("Client", error.what());
    } catch (const NoRatesError& error) {
        reply.status = kStatusServerError;
        reply.body = m_writer.Fault("Server", error.what());
    }
    reply.dropHalf = faults.dropConnection;
    return reply;
}

void QuoteServer::Send(MHD_Connection* connection, Exchange& exchange, Reply reply) {
    MHD_Response* response = nullptr;
    if (reply.dropHalf) {
        // Announce the whole body, deliver half, then give up: the client
        // sees the connection close under it.
        struct Half {
            std::string body;
            std::size_t half;
        };
        const std::size_t size = reply.body.size();
        auto* half = new Half{std::move(reply.body), size / 2};
        response = MHD_create_response_from_callback(
            size, kDropBlockSize,
            [](void* data, std::uint64_t position, char* buffer, std::size_t max) -> ssize_t {
                const auto* piece = static_cast<const Half*>(data);
                if (position >= piece->half) {
                    return MHD_CONTENT_READER_END_WITH_ERROR;
                }
                const std::size_t count =
                    std::min<std::size_t>(max, piece->half - static_cast<std::size_t>(position));
                std::memcpy(buffer, piece->body.data() + position, count);
                return static_cast<ssize_t>(count);
            },
            half, [](void* data) { delete static_cast<Half*>(data); });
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
    if (reply.close) {
        // What is left of the body cannot be told from a next request.
        MHD_add_response_header(response, MHD_HTTP_HEADER_CONNECTION, "close");
    }
    MHD_queue_response(connection, static_cast<unsigned>(reply.status), response);
    MHD_destroy_response(response);
    exchange.answered = true;
    if (exchange.logged.method == "POST" && TargetPath(exchange.logged.target) == kServicePath) {
        exchange.logged.status = reply.status;
        exchange.logged.body = std::move(exchange.body);
        Log(exchange.logged);
        Keep(std::move(exchange.logged));
    }
}

void QuoteServer::Keep(LoggedRequest logged) {
    std::lock_guard lock(m_mutex);
    m_loggedBodyBytes += logged.body.size();
    m_requests.push_back(std::move(logged));
    TrimLog();
}

void QuoteServer::Log(const LoggedRequest& logged) {
    std::lock_guard lock(m_mutex);
    if (m_log == nullptr) {
        return;
    }
    // Everything here came from the client: escaped, so that no byte of it
    // can move the cursor, recolour the terminal or reorder the line.
    *m_log << EscapeForLog(logged.method) << ' ' << EscapeForLog(logged.target) << " port "
           << logged.remotePort << " SOAPAction " << EscapeForLog(logged.soapAction) << ' '
           << (logged.operation.empty() ? "-" : EscapeForLog(logged.operation)) << " -> "
           << logged.status << '\n'
           << std::flush;
}

} // namespace gateway
