// libFuzzer entry for the gateway's reading of a SOAP call: any body of the
// size the server takes must end in a call or a BadCallError, never in
// another exception, a crash, a leak or a hang.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "gateway/SoapCallReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        gateway::ReadSoapCall(std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const gateway::BadCallError&) {
    }
    return 0;
}
