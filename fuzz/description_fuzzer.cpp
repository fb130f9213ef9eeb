// libFuzzer entry for the service description reader: any bytes must end in
// a description or in a ServiceError, never in another exception or a crash.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "quotes/ServiceDescription.h"
#include "quotes/ServiceErrors.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    try {
        quotes::ParseServiceDescription(bytes, "fuzz.wsdl", "mnPrices", "mnPricesSoap");
    } catch (const quotes::ServiceError&) {
    }
    return 0;
}
