#pragma once

#include <span>
#include <string>
#include <string_view>

namespace gateway {

// One stretch of the service description's template: text as it stands, or
// the place of a value filled in when the description is served.
struct DescriptionPiece {
    enum class Kind { Text, Namespace, Endpoint };
    Kind kind;
    std::string_view text;
};

// The template the build made from the packaged description
// (packaging/mnPrices.wsdl.in), in order.
std::span<const DescriptionPiece> DescriptionPieces();

// The packaged service description in `serviceNamespace`, with `endpointUrl`
// as the address of its port; both are escaped for XML.
std::string ServiceDescriptionText(std::string_view serviceNamespace, std::string_view endpointUrl);

} // namespace gateway
