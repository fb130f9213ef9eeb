/*
 * Fills the service description's template by joining its pieces in order, with the namespace and
 * the endpoint put in at their places.
 */
#include "gateway/ServiceDescription.h"

#include "base/XmlText.h"

namespace gateway {

std::string ServiceDescriptionText(std::string_view serviceNamespace,
                                   std::string_view endpointUrl) {
    // Both values are escaped once, before the loop, and can then be used at several places. The
    // template's own text is added unescaped, since it is XML already.
    const std::string ns = base::XmlEscape(serviceNamespace);
    const std::string endpoint = base::XmlEscape(endpointUrl);
    std::string text;
    for (const DescriptionPiece& piece : DescriptionPieces()) {
        switch (piece.kind) {
        case DescriptionPiece::Kind::Text:
            text += piece.text;
            break;
        case DescriptionPiece::Kind::Namespace:
            text += ns;
            break;
        case DescriptionPiece::Kind::Endpoint:
            text += endpoint;
            break;
        }
    }
    return text;
}

} // namespace gateway
