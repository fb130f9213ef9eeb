/*
 * Sets up a price service proxy and returns it as the service interface. The mode decides whether
 * the address names a service description or the endpoint itself, and an empty address falls back
 * to that mode's default.
 */
#include "quotes/CreatePriceService.h"

#include <cstdlib>

#include "BuildSettings.h"
#include "quotes/DataDirectory.h"

namespace quotes {

namespace {

constexpr const char* kEndpointVariable = "CURRENCY_CONVERTER_ENDPOINT";

} // namespace

std::string DefaultEndpoint() {
    const char* overridden = std::getenv(kEndpointVariable);
    // A variable that is set but empty counts as unset.
    if (overridden != nullptr && *overridden != '\0') {
        return overridden;
    }
    return std::string("http://") + product::kQuoteServerHost + product::kEndpointPath;
}

std::shared_ptr<mnPricesSoap> CreatePriceService(bool useDescription, const std::string& address,
                                                 std::shared_ptr<PriceServiceProxy> existingProxy) {
    // A proxy made here is released by the shared pointer if configuring throws.
    std::shared_ptr<PriceServiceProxy> proxy =
        existingProxy ? std::move(existingProxy) : std::make_shared<PriceServiceProxy>();
    if (useDescription) {
        proxy->SetServiceDescription(address.empty() ? DefaultServiceDescription() : address,
                                     kServiceName, kPortName);
    } else {
        proxy->SetEndpoint(address.empty() ? DefaultEndpoint() : address);
    }
    // A caller that passed a proxy gets the same object back, so the settings made here show
    // through its own pointer too.
    return proxy;
}

} // namespace quotes
