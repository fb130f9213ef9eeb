/*
 * Runs an HTTP endpoint on a background thread that answers SOAP price calls from a quote source
 * and can be switched to misbehave. A POST enters HandlePost, which reads the body under a size
 * limit, waits out a set delay and calls Answer; that applies the fault switches, parses the call
 * and has the writer turn a snapshot into XML. The request then goes to the log stream and into a
 * bounded list. Workers and owner share switches, limits, log and source under m_mutex, which is
 * not recursive, so methods that lock it must be called without it.
 */
#include "tools/quote-server/QuoteServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <stdexcept>
#include <sys/socket.h>

#include <httplib.h>

#include "tools/quote-server/QuoteFeed.h"
#include "tools/quote-server/SoapCallReader.h"

namespace quoteserver {

namespace {

// Each accepted connection becomes one task, so counting tasks counts
// accepted TCP connections.
class CountingTaskQueue : public httplib::TaskQueue {
public:
    CountingTaskQueue(std::atomic<std::size_t>& count, std::size_t threads)
        : m_count(count)
        , m_pool(threads) {}
    void enqueue(std::function<void()> task) override {
        ++m_count;
        m_pool.enqueue(std::move(task));
    }
    void shutdown() override { m_pool.shutdown(); }

private:
    // Refers to the server's own counter, so the total carries on when Stop() and a new Start()
    // replace the queue.
    std::atomic<std::size_t>& m_count;
    httplib::ThreadPool m_pool;
};

// A kept-alive connection holds its worker between calls, so with eight of them open a ninth waits
// for a free worker.
constexpr std::size_t kWorkerThreads = 8;
constexpr std::chrono::milliseconds kStartPoll{1};
// Keep-alive connections serve many calls, as a client keeps one open.
constexpr std::size_t kKeepAliveMaxCount = 100000;
constexpr const char* kDefaultContentType = "text/xml; charset=utf-8";
// The optional scheme and host accept the absolute target a client sends to a proxy as well as the
// plain path. The path has to match kServicePath, from which endpointUrl() is built.
constexpr const char* kServicePattern = R"((https?://[^/]+)?/wsMetaInfo/mnPrices\.asmx)";
constexpr int kStatusOk = 200;
constexpr int kStatusBadRequest = 400;
constexpr int kStatusNotFound = 404;
constexpr int kStatusUnavailable = 503;
constexpr int kStatusUnauthorized = 401;
constexpr int kStatusProxyAuthRequired = 407;
constexpr int kStatusServerError = 500;
constexpr int kStatusPayloadTooLarge = 413;
constexpr std::uint32_t kLoopbackNetwork = 127;
constexpr unsigned kNetworkShift = 24;

// Collects bits from the right and emits six at a time, padding with '=' to a multiple of four
// characters. "a" is 01100001: the first six bits give 24, 'Y'; the two left over are shifted up
// by four to 16, 'Q'; the result is "YQ==". Old bits shifted out of the top do no harm, as they
// were emitted before.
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

// An empty expectation switches the check off. A missing header reads as an empty string, which
// never equals "Basic ...", so it is refused.
bool Authorized(const httplib::Request& request, const char* header, const std::string& expected) {
    return expected.empty() || request.get_header_value(header) == "Basic " + Base64(expected);
}

} // namespace

// Tries the text as IPv4, then as IPv6, then as the one accepted name; nothing is resolved, so
// another name that points to this machine still yields false. For IPv4 the top byte decides:
// 0x7F000001 >> 24 is 127.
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

QuoteServer::QuoteServer(std::uint64_t seed, std::string serviceNamespace)
    : QuoteServer(std::make_unique<SimulatedSource>(seed), std::move(serviceNamespace)) {}

QuoteServer::QuoteServer(std::unique_ptr<QuoteSource> source, std::string serviceNamespace)
    : m_source(std::move(source))
    , m_writer(std::move(serviceNamespace)) {}

// The thread has to be joined before the members go: destroying a joinable std::thread ends the
// program, and the handlers use this object.
QuoteServer::~QuoteServer() {
    Stop();
}

int QuoteServer::Start(const std::string& host, int port) {
    // Makes a second Start() a restart. The request log and the connection count are kept.
    Stop();
    auto server = std::make_unique<httplib::Server>();
    server->new_task_queue = [this] {
        // The library owns the queue it gets here and deletes it when listening ends.
        return new CountingTaskQueue(m_connections, kWorkerThreads);
    };
    server->set_keep_alive_max_count(kKeepAliveMaxCount);
    std::size_t maxBodySize = 0;
    {
        std::lock_guard lock(m_mutex);
        maxBodySize = m_limits.maxBodySize;
    }
    // A body announced larger is dropped as it arrives, never held; chunked
    // bodies are cut in HandlePost.
    server->set_payload_max_length(maxBodySize);
    // Accepted sockets inherit TCP_NODELAY from the listener; without it the
    // head and body writes of an answer meet the client's delayed ACK.
    server->set_socket_options([](socket_t socket) {
        const int on = 1;
        setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
        setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
    });
    server->Post(
        kServicePattern,
        [this](const httplib::Request& request, httplib::Response& response,
               const httplib::ContentReader& reader) { HandlePost(request, response, reader); });
    server->Get(
        kServicePattern, [this](const httplib::Request& request, httplib::Response& response) {
            if (!request.has_param("wsdl")) {
                response.status = kStatusNotFound;
                return;
            }
            response.set_content(m_writer.ServiceDescription(endpointUrl()), kDefaultContentType);
        });
    const int bound =
        port == 0 ? server->bind_to_any_port(host) : (server->bind_to_port(host, port) ? port : -1);
    // Nothing has been stored in the members yet, so after a failed bind the object is simply
    // stopped and Start() can be called again.
    if (bound < 0) {
        throw std::runtime_error("cannot listen on " + host + ":" + std::to_string(port));
    }
    {
        // Set before the accept thread exists, so that a WSDL request already sees the port really
        // bound, also when 0 was asked for. The flag is still true after an earlier Stop() and
        // would make Delay give up at once.
        std::lock_guard lock(m_mutex);
        m_stopRequested = false;
        m_host = host;
        m_port = bound;
    }
    m_server = std::move(server);
    // The thread borrows the server by raw pointer, so m_server may be reset only after the join
    // in Stop().
    m_thread = std::thread([server = m_server.get()] { server->listen_after_bind(); });
    // stop() is ignored until the accept loop runs, so Stop() right after
    // Start() would hang without this wait.
    while (!m_server->is_running()) {
        std::this_thread::sleep_for(kStartPoll);
    }
    return bound;
}

void QuoteServer::Stop() {
    if (!m_server) {
        return;
    }
    {
        // Held for the flag alone: handlers need this mutex to finish, and joining while holding
        // it would deadlock. Setting the flag under it keeps a Delay about to sleep from missing
        // the wake-up.
        std::lock_guard lock(m_mutex);
        m_stopRequested = true;
    }
    // Comes before the join, or a handler asleep in Delay would hold up the shutdown until its
    // time ran out.
    m_stopping.notify_all();
    m_server->stop();
    m_thread.join();
    m_server.reset();
}

std::string QuoteServer::endpointUrl() const {
    std::lock_guard lock(m_mutex);
    return "http://" + m_host + ":" + std::to_string(m_port) + kServicePath;
}

// HandlePost copies the switches once per request, so a request under way finishes with the ones
// it began with.
void QuoteServer::SetFaults(const ServerFaults& faults) {
    std::lock_guard lock(m_mutex);
    m_faults = faults;
}

void QuoteServer::SetLimits(const ServerLimits& limits) {
    std::lock_guard lock(m_mutex);
    m_limits = limits;
    TrimLog();
}

// Relies on m_loggedBodyBytes being the sum of the kept body sizes. With a limit of 10 bytes and
// bodies of 4, 4 and 5, the total of 13 drops the first and leaves 9. A single body above the byte
// limit empties the log, itself included.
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

// True when the whole delay has passed, false when Stop() cut it short. The wait releases the
// mutex, so other requests go on meanwhile.
bool QuoteServer::Delay(std::chrono::milliseconds delay) {
    std::unique_lock lock(m_mutex);
    return !m_stopping.wait_for(lock, delay, [this] { return m_stopRequested; });
}

void QuoteServer::HandlePost(const httplib::Request& request, httplib::Response& response,
                             const httplib::ContentReader& reader) {
    ServerFaults faults;
    std::size_t maxBodySize = 0;
    {
        std::lock_guard lock(m_mutex);
        faults = m_faults;
        maxBodySize = m_limits.maxBodySize;
    }
    std::string body;
    bool tooLarge = false;
    const bool read = reader([&](const char* data, std::size_t length) {
        // The body never grows past the limit, so the subtraction cannot wrap. With a limit of 10
        // and 8 bytes held, a piece of 3 exceeds the 2 left and ends the reading.
        if (length > maxBodySize - body.size()) {
            tooLarge = true;
            return false;
        }
        body.append(data, length);
        return true;
    });
    LoggedRequest logged;
    logged.method = request.method;
    logged.target = request.target;
    logged.soapAction = request.get_header_value("SOAPAction");
    logged.contentType = request.get_header_value("Content-Type");
    logged.userAgent = request.get_header_value("User-Agent");
    logged.authorization = request.get_header_value("Authorization");
    logged.proxyAuthorization = request.get_header_value("Proxy-Authorization");
    logged.hasExpect = request.has_header("Expect");
    logged.hasContentLength = request.has_header("Content-Length");
    logged.remotePort = request.remote_port;
    if (!read) {
        // A body announced larger than the limit is skipped by the library
        // before the reader sees any of it.
        tooLarge =
            tooLarge || request.get_header_value<std::uint64_t>("Content-Length") > maxBodySize;
        // Over the limit gives 413; a body that broke off for another reason gives 400.
        response.status = tooLarge ? kStatusPayloadTooLarge : kStatusBadRequest;
        // What is left of the body cannot be told from a next request.
        response.set_header("Connection", "close");
        body.clear();
    } else if (faults.delay.count() > 0 && !Delay(faults.delay)) {
        response.status = kStatusUnavailable;
    } else {
        Answer(request, body, response, logged, faults);
    }
    logged.body = std::move(body);
    logged.status = response.status;
    Log(logged);
    Keep(std::move(logged));
}

void QuoteServer::Keep(LoggedRequest logged) {
    std::lock_guard lock(m_mutex);
    // Counted before the move, which takes the body's bytes away from this object.
    m_loggedBodyBytes += logged.body.size();
    m_requests.push_back(std::move(logged));
    TrimLog();
}

// The checks run from the outside in: proxy, server credentials, forced status, forced body. A
// request stopped by one of them is never parsed, so its operation stays empty and the source does
// not advance.
void QuoteServer::Answer(const httplib::Request& request, const std::string& requestBody,
                         httplib::Response& response, LoggedRequest& logged,
                         const ServerFaults& faults) {
    response.status = kStatusOk;
    if (!Authorized(request, "Proxy-Authorization", faults.proxyAuth)) {
        response.status = kStatusProxyAuthRequired;
        response.set_header("Proxy-Authenticate", "Basic realm=\"quote proxy\"");
        return;
    }
    if (!Authorized(request, "Authorization", faults.basicAuth)) {
        response.status = kStatusUnauthorized;
        response.set_header("WWW-Authenticate", "Basic realm=\"quote server\"");
        return;
    }
    if (faults.statusCode != 0) {
        response.status = faults.statusCode;
        response.set_content("<html><body>Quote server fault switch</body></html>", "text/html");
        return;
    }
    const std::string contentType =
        faults.contentType.empty() ? kDefaultContentType : faults.contentType;
    if (!faults.bodyOverride.empty()) {
        response.set_content(faults.bodyOverride, contentType);
        return;
    }
    std::string body;
    try {
        const SoapCall call = ReadSoapCall(requestBody);
        // Noted before the source is asked, so the log names the operation even if no rates come
        // back.
        logged.operation = call.operation;
        std::vector<SourceSlot> snapshot;
        {
            // Workers share one source, so its steps are taken one at a time. It is asked even
            // when a fault string will replace the answer.
            std::lock_guard lock(m_mutex);
            snapshot = m_source->NextSnapshot(call.classId);
        }
        if (!faults.soapFault.empty()) {
            response.status = kStatusServerError;
            body = m_writer.Fault("Server", faults.soapFault);
        } else if (call.operation == "MnGetQuotes") {
            if (faults.emptyArray) {
                snapshot.clear();
            }
            body = m_writer.GetQuotesResponse(snapshot, faults.encoding);
        } else {
            std::optional<quotes::mnQuote> found;
            // Empty slots are skipped, and the last match wins if an id occurs twice. Without a
            // match the writer gets an empty optional.
            for (const SourceSlot& slot : snapshot) {
                if (slot && slot->MnInstrumentid == call.instrumentId) {
                    found = slot;
                }
            }
            body = m_writer.GetQuotesByInstrumentResponse(found, faults.encoding);
        }
    } catch (const BadCallError& error) {
        response.status = kStatusServerError;
        body = m_writer.Fault("Client", error.what());
    } catch (const NoRatesError& error) {
        response.status = kStatusServerError;
        body = m_writer.Fault("Server", error.what());
    }
    if (!faults.dropConnection) {
        response.set_content(body, contentType);
        return;
    }
    // Announce the whole body, deliver half, then give up: the client sees
    // the connection close under it.
    const std::size_t half = body.size() / 2;
    // Without an announced length the client would take the close as the end.
    response.set_header("Content-Length", std::to_string(body.size()));
    response.set_content_provider(
        body.size(), contentType,
        [body = std::move(body), half](std::size_t offset, std::size_t, httplib::DataSink& sink) {
            if (offset < half) {
                sink.write(body.data() + offset, half - offset);
                return true;
            }
            return false;
        });
}

// The lock keeps lines from different workers whole and the stream pointer unchanged while it is
// in use.
void QuoteServer::Log(const LoggedRequest& logged) {
    std::lock_guard lock(m_mutex);
    if (m_log == nullptr) {
        return;
    }
    *m_log << logged.method << ' ' << logged.target << " port " << logged.remotePort
           << " SOAPAction " << logged.soapAction << ' '
           << (logged.operation.empty() ? "-" : logged.operation) << " -> " << logged.status << '\n'
           << std::flush;
}

} // namespace quoteserver
