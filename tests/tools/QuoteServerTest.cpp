/*
 * Checks the quote server from outside: over HTTP against an instance started inside the test,
 * through the response writer alone, and by running the built program for its help text. Fetch
 * makes the HTTP exchanges and hands back status and body, which the tests judge with the client's
 * own decoder and description reader, or against the requests the server recorded. Each test sets
 * up its own server, writer or process, so none depends on another's state or order.
 */
#include <cstdio>
#include <memory>
#include <string>

#include <curl/curl.h>
#include <gtest/gtest.h>

#include "BuildSettings.h"
#include "quotes/CurlGlobal.h"
#include "quotes/ServiceDescription.h"
#include "quotes/ServiceErrors.h"
#include "quotes/SoapResponse.h"
#include "tests/support/LoopbackQuoteServer.h"
#include "tools/quote-server/SoapResponseWriter.h"

namespace {

using testsupport::LoopbackQuoteServer;

struct Reply {
    long status = 0;
    std::string body;
};

// A plain libcurl exchange, independent of the client under test.
Reply Fetch(const std::string& url, const std::string* postBody) {
    quotes::EnsureCurlGlobal();
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
    Reply reply;
    curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
    // A null body leaves libcurl's default GET; a non-null one, even empty, makes it a POST.
    // libcurl keeps only the pointer, so the string must outlive the transfer.
    if (postBody != nullptr) {
        curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDS, postBody->c_str());
    }
    // The unary plus turns the lambda into a plain function pointer, which the variadic
    // curl_easy_setopt needs.
    curl_easy_setopt(
        curl.get(), CURLOPT_WRITEFUNCTION,
        +[](char* data, std::size_t size, std::size_t count, void* out) {
            static_cast<std::string*>(out)->append(data, size * count);
            // Any other count would make libcurl abort the transfer with a write error.
            return size * count;
        });
    curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &reply.body);
    // An ASSERT cannot stand in a function that returns a value, so a failed transfer is recorded
    // and the caller still gets a reply.
    EXPECT_EQ(curl_easy_perform(curl.get()), CURLE_OK);
    curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &reply.status);
    return reply;
}

TEST(QuoteServer, UnreadableRequestGetsAClientFault) {
    LoopbackQuoteServer server;
    const std::string junk = "<not-soap/>";
    const Reply reply = Fetch(server.url(), &junk);
    EXPECT_EQ(reply.status, 500);
    try {
        quotes::DecodeMnGetQuotesResponse(reply.body, '.');
        FAIL() << "no fault";
    } catch (const quotes::SoapFault& fault) {
        EXPECT_EQ(fault.faultCode(), "soap:Client");
    }
    // Fatal, since the lines below index the first entry.
    ASSERT_EQ(server.requests().size(), 1U);
    EXPECT_EQ(server.requests()[0].status, 500);
    EXPECT_EQ(server.requests()[0].body, junk);
}

TEST(QuoteServer, ServesItsDescriptionForWsdlMode) {
    LoopbackQuoteServer server;
    const Reply reply = Fetch(server.url() + "?wsdl", nullptr);
    ASSERT_EQ(reply.status, 200);
    // A writable array, because mkstemp puts the name it chose in place of the Xs.
    char path[] = "/tmp/quote-server-wsdl-XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    FILE* file = fdopen(fd, "w");
    std::fputs(reply.body.c_str(), file);
    // Flushes the text and closes the descriptor too, before the reader opens the file by name.
    std::fclose(file);
    const quotes::ServiceDescription description =
        quotes::ReadServiceDescription(path, quotes::kServiceName, quotes::kPortName);
    std::remove(path);
    EXPECT_EQ(description.endpoint, server.url());
    ASSERT_EQ(description.operations.count("MnGetQuotes"), 1U);
    EXPECT_EQ(description.operations.find("MnGetQuotes")->second.soapAction,
              std::string(settings::kServiceNamespace) + "MnGetQuotes");
}

TEST(QuoteServer, OtherPathsAreNotFound) {
    LoopbackQuoteServer server;
    const std::string body = "x";
    EXPECT_EQ(Fetch(server.origin() + "/other", &body).status, 404);
}

TEST(SoapResponseWriter, MultiReferenceRecordsStandAfterTheResponseElement) {
    const quoteserver::SoapResponseWriter writer("urn:q:");
    quotes::mnQuote quote;
    quote.MnInstrumentid = "EURUSD";
    quote.MnBid = 1.5;
    const std::string text = writer.GetQuotesResponse({quote, quote}, {true, false});
    EXPECT_LT(text.find("</tns:MnGetQuotesResponse>"), text.find("<tns:mnQuote id="));
    const quotes::ArrayOfMnQuote decoded = quotes::DecodeMnGetQuotesResponse(text, '.');
    ASSERT_EQ(decoded.size(), 2U);
    // 1.5 is exact in binary, so plain equality holds after the trip through text.
    EXPECT_EQ(decoded[1]->MnBid, 1.5);
}

TEST(QuoteServerProgram, HelpDocumentsTheSwitches) {
    std::unique_ptr<FILE, decltype(&pclose)> program(popen(QUOTE_SERVER_EXECUTABLE " --help", "r"),
                                                     &pclose);
    ASSERT_TRUE(program);
    std::string output;
    char buffer[256];
    // A line longer than 255 characters arrives in pieces, which the appending joins again.
    while (std::fgets(buffer, sizeof(buffer), program.get()) != nullptr) {
        output += buffer;
    }
    // release() gives up ownership first, so the deleter does not close the stream a second time.
    EXPECT_EQ(pclose(program.release()), 0);
    for (const char* flag :
         {"--port", "--seed", "--multi-ref", "--nil-items", "--empty", "--soap-fault", "--status",
          "--content-type", "--delay", "--drop", "--basic-auth", "--log"}) {
        EXPECT_NE(output.find(flag), std::string::npos) << flag;
    }
}

} // namespace
