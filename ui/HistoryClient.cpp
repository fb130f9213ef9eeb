#include "ui/HistoryClient.h"

#include <QMetaObject>

#include "quotes/HistoryAddress.h"
#include "quotes/ServiceErrors.h"

namespace ui {

namespace {

constexpr long kOk = 200;
constexpr long kBadRequest = 400;
// What a server answers for a path it does not serve, or a method it does
// not take there: it has no history, which is not a fault.
constexpr long kNotFound = 404;
constexpr long kMethodNotAllowed = 405;
constexpr long kGone = 410;
constexpr long kNotImplemented = 501;
// A reason longer than this is cut: it is one line of a status text.
constexpr qsizetype kMaxReasonLength = 200;

QString MediaType(const std::string& contentType) {
    return QString::fromLatin1(contentType.substr(0, contentType.find(';'))).trimmed().toLower();
}

// A page or an XML document instead of lines of days: a server that
// answers any GET with its own page.
bool IsDocument(const QString& mediaType) {
    return mediaType == QLatin1String("text/html") || mediaType.endsWith(QLatin1String("/xml")) ||
           mediaType.endsWith(QLatin1String("+xml"));
}

// The first line of the reason, with nothing a terminal or a label could
// take for a control.
QString ReasonLine(const std::string& body) {
    const QString line = QString::fromUtf8(body.substr(0, body.find('\n')));
    QString reason;
    for (const QChar c : line) {
        if (c.isPrint())
            reason += c;
    }
    return reason.trimmed().left(kMaxReasonLength);
}

} // namespace

HistoryAnswer ReadHistoryAnswer(const quotes::HttpAnswer& answer, std::size_t maxDays) {
    HistoryAnswer read;
    switch (answer.status) {
    case kOk:
        if (IsDocument(MediaType(answer.contentType))) {
            read.kind = HistoryAnswer::Kind::NoService;
            return read;
        }
        try {
            read.days = rates::ParseHistory(answer.body, maxDays);
            read.kind = HistoryAnswer::Kind::Days;
        } catch (const rates::HistoryFormatError& error) {
            read.kind = HistoryAnswer::Kind::Unreadable;
            read.detail = QString::fromUtf8(error.what());
        }
        return read;
    case kBadRequest:
        read.kind = HistoryAnswer::Kind::Refused;
        read.detail = ReasonLine(answer.body);
        return read;
    case kNotFound:
    case kMethodNotAllowed:
    case kGone:
    case kNotImplemented:
        read.kind = HistoryAnswer::Kind::NoService;
        return read;
    default:
        read.kind = HistoryAnswer::Kind::Unreachable;
        read.detail = QStringLiteral("The service answered with status %1").arg(answer.status);
        return read;
    }
}

HistoryClient::HistoryClient(std::string endpointUrl, quotes::TransportSettings settings,
                             Answered answered, QObject* parent)
    : QObject(parent)
    , m_endpointUrl(std::move(endpointUrl))
    , m_settings(std::move(settings))
    , m_answered(std::move(answered)) {
    m_settings.maxResponseSize = kMaxAnswerSize;
}

HistoryClient::~HistoryClient() {
    Abandon();
}

void HistoryClient::Abandon() {
    if (m_abandoned)
        m_abandoned->store(true);
    if (m_worker.joinable())
        m_worker.join();
}

void HistoryClient::Request(const QString& pair) {
    Abandon();
    ++m_requests;
    auto abandoned = std::make_shared<std::atomic<bool>>(false);
    m_abandoned = abandoned;
    m_worker = std::thread([this, abandoned, pair, url = m_endpointUrl, settings = m_settings] {
        HistoryAnswer answer;
        try {
            quotes::HttpTransport transport;
            transport.SetEndpoint(quotes::HistoryUrl(url, pair.toStdString(), kDays));
            transport.SetSettings(settings);
            // Called between two waits on the network: the way out of a
            // request nobody wants any more.
            transport.SetWaitHook([abandoned](std::chrono::milliseconds) {
                if (abandoned->load())
                    throw quotes::AbortError();
            });
            answer = ReadHistoryAnswer(transport.Get(), kDays);
        } catch (const std::exception& error) {
            answer.kind = HistoryAnswer::Kind::Unreachable;
            answer.detail = QString::fromUtf8(error.what());
        }
        if (abandoned->load())
            return;
        // Queued to this object's thread; dropped with the object if it goes
        // first (it waits for this thread before it does).
        QMetaObject::invokeMethod(
            this,
            [this, abandoned, pair, answer = std::move(answer)] {
                if (!abandoned->load())
                    m_answered(pair, answer);
            },
            Qt::QueuedConnection);
    });
}

} // namespace ui
