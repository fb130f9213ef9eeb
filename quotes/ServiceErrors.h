#pragma once

#include <stdexcept>
#include <string>
#include <utility>

namespace quotes {

// Base of every failure of creating the proxy or of a call through it. The
// message is the system's own text; callers show none of it to the user.
class ServiceError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;

    // What the service itself answered, when the call failed on its answer:
    // a fault string, or the status line of an HTTP error. Empty when no
    // answer said why (refused, timed out, cut off, unreadable). It is the
    // server's text, unchecked: escape it before showing it.
    virtual std::string serviceCause() const { return {}; }
};

// The endpoint's scheme is neither http nor https.
class InvalidUrlError : public ServiceError {
public:
    using ServiceError::ServiceError;
};

// The HTTP exchange failed: transport, status, content type or request length.
// statusCode() is the HTTP status for a status error, else 0. An answer with
// an error status keeps its status line ("HTTP 503 Service Unavailable") as
// the service's cause, also when the error raised is another one (an error
// page whose content type SOAP refuses).
class TransportError : public ServiceError {
public:
    explicit TransportError(const std::string& message, int statusCode = 0,
                            std::string statusLine = {})
        : ServiceError(message)
        , m_statusCode(statusCode)
        , m_statusLine(std::move(statusLine)) {}
    int statusCode() const noexcept { return m_statusCode; }
    std::string serviceCause() const override { return m_statusLine; }

private:
    int m_statusCode;
    std::string m_statusLine;
};

// The call's arguments cannot be written into a request (a text that is not
// valid UTF-8 or holds a character XML cannot carry). Nothing was sent.
class InvalidRequestError : public ServiceError {
public:
    using ServiceError::ServiceError;
};

// The connection attempt was refused or the user cancelled the credential
// prompt: "Operation aborted".
class AbortError : public ServiceError {
public:
    AbortError()
        : ServiceError("Operation aborted") {}
};

// The response is not a usable SOAP envelope, or its result cannot be found.
class MalformedResponseError : public ServiceError {
public:
    using ServiceError::ServiceError;
};

// The server answered with a SOAP fault; what() is the fault string.
class SoapFault : public ServiceError {
public:
    SoapFault(const std::string& faultString, std::string faultCode, std::string faultActor,
              std::string detail)
        : ServiceError(faultString)
        , m_faultCode(std::move(faultCode))
        , m_faultActor(std::move(faultActor))
        , m_detail(std::move(detail)) {}
    const std::string& faultCode() const noexcept { return m_faultCode; }
    const std::string& faultActor() const noexcept { return m_faultActor; }
    const std::string& detail() const noexcept { return m_detail; }
    std::string serviceCause() const override { return what(); }

private:
    std::string m_faultCode;
    std::string m_faultActor;
    std::string m_detail;
};

} // namespace quotes
