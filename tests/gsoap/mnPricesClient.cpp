// A quote client as a third party writes it: against the proxy that gSOAP
// generates from the gateway's own description, reaching the endpoint that
// the description names. Built and run by GsoapClientTest, not by CMake.
//
// Usage: mnPricesClient INSTRUMENT
// Prints each quote of MnGetQuotes(1) as "quote" and the fields, tab-separated,
// then MnGetQuotesByInstrument(1, INSTRUMENT) as "instrument" and the fields;
// a missing record as "nil". Prices with 17 significant digits, so that they
// read back as the very doubles that were received.

#include <cstdio>
#include <iostream>

#include "mnPricesSoap.nsmap"
#include "soapmnPricesSoapProxy.h"

namespace {

constexpr int kQuoteClass = 1;

void Print(const char* label, const ns1__mnQuote* quote) {
    if (quote == nullptr) {
        std::printf("%s\tnil\n", label);
        return;
    }
    std::printf("%s\t%s\t%.17g\t%.17g\t%.17g\t%.17g\t%.17g\n", label, quote->MnInstrumentid.c_str(),
                quote->MnBid, quote->MnAsk, quote->MnHigh, quote->MnLow, quote->MnClose);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: mnPricesClient INSTRUMENT\n";
        return 2;
    }
    mnPricesSoapProxy proxy;
    ns1__MnGetQuotesResponse quotes;
    if (proxy.MnGetQuotes(kQuoteClass, quotes) != SOAP_OK) {
        proxy.soap_stream_fault(std::cerr);
        return 1;
    }
    if (quotes.MnGetQuotesResult == nullptr) {
        std::cerr << "MnGetQuotes: no result\n";
        return 1;
    }
    for (int i = 0; i < quotes.MnGetQuotesResult->__size; ++i) {
        Print("quote", quotes.MnGetQuotesResult->__ptr[i]);
    }
    ns1__MnGetQuotesByInstrumentResponse one;
    if (proxy.MnGetQuotesByInstrument(kQuoteClass, argv[1], one) != SOAP_OK) {
        proxy.soap_stream_fault(std::cerr);
        return 1;
    }
    Print("instrument", one.MnGetQuotesByInstrumentResult);
    return 0;
}
