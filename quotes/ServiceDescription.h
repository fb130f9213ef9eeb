#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace quotes {

inline constexpr std::string_view kServiceName = "mnPrices";
inline constexpr std::string_view kPortName = "mnPricesSoap";

// What the port's SOAP binding says about one operation.
struct OperationBinding {
    // Empty when the binding gives none; it then goes out as "".
    std::string soapAction;
    // The input body's namespace, else the description's target namespace.
    std::string namespaceUri;
};

// The parts of a WSDL 1.1 service description that a call needs.
struct ServiceDescription {
    std::string endpoint;
    // By operation name; holds the operations of the port's binding, none
    // when the binding cannot be found.
    std::map<std::string, OperationBinding, std::less<>> operations;
};

// Reads the description at `location`, a local file path or file: URL, and
// takes the SOAP endpoint of the named service and port. Descriptions are
// never fetched over the network: an http or https location is refused.
// Throws ServiceError: "Unable to retrieve the URL endpoint for Service/Port
// '%s'/'%s' from WSDL '%s'" when the service, the port or its address is
// missing, or a text naming the location when it cannot be read or parsed.
ServiceDescription ReadServiceDescription(const std::string& location, std::string_view serviceName,
                                          std::string_view portName);

// The same for a description already read from `location`.
ServiceDescription ParseServiceDescription(std::string_view bytes, const std::string& location,
                                           std::string_view serviceName, std::string_view portName);

} // namespace quotes
