// libFuzzer entry for response decoding: any bytes must end in a result or in
// a ServiceError, never in another exception, a crash, a leak or a hang.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "quotes/ServiceErrors.h"
#include "quotes/SoapResponse.h"

namespace {

constexpr std::size_t kSeparators = 2;
constexpr char kSeparator[kSeparators] = {'.', ','};

template <typename Decode>
void Exercise(Decode decode, std::string_view body, char separator) {
    try {
        decode(body, separator);
    } catch (const quotes::ServiceError&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    const char separator = kSeparator[size % kSeparators];
    Exercise(quotes::DecodeMnGetQuotesResponse, body, separator);
    Exercise(quotes::DecodeMnGetQuotesByInstrumentResponse, body, separator);
    return 0;
}
