#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "quotes/mnQuote.h"

namespace gateway {

// How an answer is encoded, in SOAP 1.1 section 5 encoding.
struct EncodingOptions {
    // Records and the array stand after the response element and are
    // referred to by href/id, as multi-reference encoders write them.
    bool multiReference = false;
    // Every third item is sent as xsi:nil instead of a record.
    bool nilItems = false;

    bool operator==(const EncodingOptions&) const = default;
};

// Writes the answer documents of the quote service in one namespace.
class SoapResponseWriter {
public:
    explicit SoapResponseWriter(std::string serviceNamespace);

    std::string GetQuotesResponse(const std::vector<quotes::mnQuote>& quotes,
                                  const EncodingOptions& options) const;
    // Lets a braced list of records choose this writer over the one of slots.
    std::string GetQuotesResponse(std::initializer_list<quotes::mnQuote> quotes,
                                  const EncodingOptions& options) const;
    // Empty slots are sent as nil items.
    std::string GetQuotesResponse(const std::vector<std::optional<quotes::mnQuote>>& slots,
                                  const EncodingOptions& options) const;
    // No quote gives a nil result.
    std::string GetQuotesByInstrumentResponse(const std::optional<quotes::mnQuote>& quote,
                                              const EncodingOptions& options) const;
    // faultCode without prefix, e.g. "Client" or "Server".
    std::string Fault(std::string_view faultCode, std::string_view faultString) const;
    // The packaged WSDL 1.1 description, naming the given endpoint.
    std::string ServiceDescription(std::string_view endpointUrl) const;

private:
    std::string Envelope(std::string_view body) const;

    std::string m_namespace;
};

} // namespace gateway
