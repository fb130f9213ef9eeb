#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace gateway {

// One operation call as the server reads it from a request envelope.
struct SoapCall {
    std::string operation;
    std::int32_t classId = 0;
    std::string instrumentId;
};

// The request is not a call the server understands; what() says why.
class BadCallError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads the operation and its parameters by local name; never loads a DTD,
// expands external entities or touches the network.
SoapCall ReadSoapCall(std::string_view body);

} // namespace gateway
