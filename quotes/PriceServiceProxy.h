#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "quotes/HttpTransport.h"
#include "quotes/RatesProvenance.h"
#include "quotes/ServiceDescription.h"
#include "quotes/mnPricesSoap.h"

namespace quotes {

// The client-side proxy of the quote service: encodes a call, exchanges it
// over its own HttpTransport (whose connection stays open between calls) and
// decodes the answer. In WSDL mode the endpoint, SOAPAction and namespace are
// read from the service description on the first call.
class PriceServiceProxy : public mnPricesSoap {
public:
    PriceServiceProxy();

    // URL mode. Throws InvalidUrlError; closes any open connection.
    void SetEndpoint(const std::string& url);
    // WSDL mode; nothing is read until the first call.
    void SetServiceDescription(const std::string& location, std::string_view serviceName,
                               std::string_view portName);

    // Asked at each call, so a change of the locale's separator applies at once.
    void SetDecimalSeparatorSource(std::function<char()> source);
    void SetCredentialPrompt(CredentialPrompt prompt);
    void SetWaitHook(WaitHook hook);
    void SetTransportSettings(const TransportSettings& settings);

    ArrayOfMnQuote MnGetQuotes(std::int32_t mnClassId) override;
    QuoteSlot MnGetQuotesByInstrument(std::int32_t mnClassId,
                                      const std::string& instrumentId) override;

    // Where the prices of the last answer come from, as its service said;
    // nothing when it said nothing readable or the call failed.
    const std::optional<RatesProvenance>& lastRatesProvenance() const {
        return m_lastRatesProvenance;
    }

    const Endpoint& endpoint() const { return m_transport.endpoint(); }
    bool connected() const { return m_transport.connected(); }

private:
    OperationBinding BindingFor(std::string_view operation);
    // Execute() of the transport, with the provenance of its answer kept
    // once the answer has been decoded.
    template <class Decode>
    auto Call(std::string_view request, std::string_view soapAction, Decode decode);

    HttpTransport m_transport;
    std::function<char()> m_decimalSeparator;
    std::string m_descriptionLocation;
    std::string m_serviceName;
    std::string m_portName;
    std::optional<ServiceDescription> m_description;
    std::optional<RatesProvenance> m_lastRatesProvenance;
};

} // namespace quotes
