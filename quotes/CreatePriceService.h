#pragma once

#include <memory>
#include <string>

#include "quotes/PriceServiceProxy.h"
#include "quotes/mnPricesSoap.h"

namespace quotes {

// CURRENCY_CONVERTER_ENDPOINT when set, else http://<quote server host>/wsMetaInfo/mnPrices.asmx.
std::string DefaultEndpoint();

// Configures existingProxy, or a new proxy, in WSDL mode (useDescription) or
// URL mode; an empty address selects the mode's default. Sends nothing.
// Throws InvalidUrlError for a URL-mode address that is not http or https.
std::shared_ptr<mnPricesSoap>
CreatePriceService(bool useDescription, const std::string& address,
                   std::shared_ptr<PriceServiceProxy> existingProxy = nullptr);

} // namespace quotes
