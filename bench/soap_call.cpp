// Writes the window's MnGetQuotes call, byte for byte, to stdout, and its
// SOAPAction header value to stderr: what the load of bench/gateway-vs-nginx
// posts.
#include <cstdio>
#include <iostream>

#include "BuildSettings.h"
#include "quotes/SoapRequest.h"

int main() {
    std::cout << quotes::EncodeMnGetQuotesRequest(product::kServiceNamespace, 1);
    std::cerr << '"'
              << quotes::SoapActionFor(product::kServiceNamespace, quotes::kMnGetQuotesOperation)
              << "\"\n";
    return 0;
}
