/*
 * Runs each quote call as one request and one answer: BindingFor picks the SOAPAction and
 * namespace, an encoder builds the request text, and Call sends it and decodes what comes back. A
 * non-empty m_descriptionLocation puts the proxy in WSDL mode, where the first call reads the
 * description and m_description keeps it for later ones. SetEndpoint and SetServiceDescription
 * both drop that copy, so the last of them called decides the mode.
 */
#include "quotes/PriceServiceProxy.h"

#include "BuildSettings.h"
#include "quotes/SoapRequest.h"
#include "quotes/SoapResponse.h"

namespace quotes {

namespace {

constexpr char kDefaultDecimalSeparator = '.';

} // namespace

PriceServiceProxy::PriceServiceProxy()
    : m_decimalSeparator([] { return kDefaultDecimalSeparator; }) {}

void PriceServiceProxy::SetEndpoint(const std::string& url) {
    // Goes first because it can throw: a refused URL then leaves the WSDL location and the
    // description as they were.
    m_transport.SetEndpoint(url);
    m_descriptionLocation.clear();
    m_description.reset();
}

void PriceServiceProxy::SetServiceDescription(const std::string& location,
                                              std::string_view serviceName,
                                              std::string_view portName) {
    m_descriptionLocation = location;
    m_serviceName = serviceName;
    m_portName = portName;
    // The next call reads the new description; until then the transport keeps the endpoint it had.
    m_description.reset();
}

void PriceServiceProxy::SetDecimalSeparatorSource(std::function<char()> source) {
    // An empty source would fail every call with std::bad_function_call.
    if (!source) {
        source = [] { return kDefaultDecimalSeparator; };
    }
    m_decimalSeparator = std::move(source);
}

void PriceServiceProxy::SetCredentialPrompt(CredentialPrompt prompt) {
    m_transport.SetCredentialPrompt(std::move(prompt));
}

void PriceServiceProxy::SetWaitHook(WaitHook hook) {
    m_transport.SetWaitHook(std::move(hook));
}

void PriceServiceProxy::SetTransportSettings(const TransportSettings& settings) {
    m_transport.SetSettings(settings);
}

OperationBinding PriceServiceProxy::BindingFor(std::string_view operation) {
    if (!m_descriptionLocation.empty() && !m_description) {
        ServiceDescription description =
            ReadServiceDescription(m_descriptionLocation, m_serviceName, m_portName);
        // The description is stored only after the transport has taken its endpoint, so a failure
        // here or in the read leaves m_description empty and the next call starts over.
        m_transport.SetEndpoint(description.endpoint);
        m_description = std::move(description);
    }
    if (m_description) {
        if (const auto found = m_description->operations.find(operation);
            found != m_description->operations.end()) {
            // A copy, so that filling in the namespace leaves the stored description unchanged.
            OperationBinding binding = found->second;
            // A binding without a namespace keeps the build's service namespace.
            if (binding.namespaceUri.empty()) {
                binding.namespaceUri = product::kServiceNamespace;
            }
            return binding;
        }
    }
    // URL mode, or an operation the description does not list.
    return OperationBinding{SoapActionFor(product::kServiceNamespace, operation),
                            product::kServiceNamespace};
}

template <class Decode>
auto PriceServiceProxy::Call(std::string_view request, std::string_view soapAction, Decode decode) {
    // Cleared before the exchange, so a call that throws does not leave the previous answer's
    // provenance behind.
    m_lastRatesProvenance.reset();
    const std::string response = m_transport.Execute(request, soapAction);
    auto answer = decode(response, m_decimalSeparator());
    if (const std::optional<std::string>& value = m_transport.lastRatesProvenance()) {
        m_lastRatesProvenance = ParseRatesProvenance(*value);
    }
    return answer;
}

ArrayOfMnQuote PriceServiceProxy::MnGetQuotes(std::int32_t mnClassId) {
    const OperationBinding binding = BindingFor(kMnGetQuotesOperation);
    return Call(EncodeMnGetQuotesRequest(binding.namespaceUri, mnClassId), binding.soapAction,
                DecodeMnGetQuotesResponse);
}

QuoteSlot PriceServiceProxy::MnGetQuotesByInstrument(std::int32_t mnClassId,
                                                     const std::string& instrumentId) {
    const OperationBinding binding = BindingFor(kMnGetQuotesByInstrumentOperation);
    return Call(EncodeMnGetQuotesByInstrumentRequest(binding.namespaceUri, mnClassId, instrumentId),
                binding.soapAction, DecodeMnGetQuotesByInstrumentResponse);
}

} // namespace quotes
