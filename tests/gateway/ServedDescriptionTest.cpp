// The description the gateway serves at ?wsdl is the one the package
// installs, naming the gateway's own address: the window's reader finds in
// both the same namespace and actions, and WSDL mode works against it.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "BuildSettings.h"
#include "gateway/QuoteFeed.h"
#include "gateway/QuoteServer.h"
#include "quotes/CreatePriceService.h"
#include "quotes/ServiceDescription.h"
#include "tests/support/HttpGet.h"
#include "tests/support/LoopbackQuoteServer.h"
#include "tests/support/TemporaryFile.h"

namespace {

// Starts a gateway on loopback, fetches its description over HTTP and compares it with the
// packaged file, first as text and then as parsed by the client's own reader. ServedDescription
// does the fetching, Read the parsing, and ExpectBoundIn checks the parsed operations against a
// namespace. The expected address holds a port that is known only once a server listens, so each
// test starts its server before it builds what it expects. One test goes further and calls the
// gateway through a price service made from the description it served.
constexpr const char* kPackagedDescription = CC_BUILD_DATA_DIR "/mnPrices.wsdl";
// A name for the text handed to the parser; the packaged text is read under it too.
constexpr const char* kLocation = "served.wsdl";
// The order matters: the WSDL mode test compares its first request with the first name and its
// second with the second.
constexpr const char* kOperations[] = {"MnGetQuotes", "MnGetQuotesByInstrument"};
// Any seed would do for the servers that take it, as those tests look at the description and not
// at prices.
constexpr std::uint64_t kSeed = 1;

std::string ReadText(const std::filesystem::path& path) {
    // Binary mode keeps line endings as they are, since the text is later compared byte for byte.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        // An unreadable file ends the test here, not as a confusing comparison with an empty text.
        throw std::runtime_error("cannot read " + path.string());
    }
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string ServedDescription(const std::string& endpoint,
                              const std::vector<std::string>& headers = {}) {
    const testsupport::HttpReply reply = testsupport::HttpGet(endpoint + "?wsdl", headers);
    EXPECT_EQ(reply.status, 200);
    // rfind from position 0 matches only at the start, so a charset after "text/xml" is accepted.
    // Both checks let the function go on and return the body.
    EXPECT_EQ(reply.contentType.rfind("text/xml", 0), 0U) << reply.contentType;
    return reply.body;
}

quotes::ServiceDescription Read(const std::string& text) {
    return quotes::ParseServiceDescription(text, kLocation, quotes::kServiceName,
                                           quotes::kPortName);
}

// Every operation bound with the namespace's action and body namespace.
void ExpectBoundIn(const quotes::ServiceDescription& description, const std::string& ns) {
    // Checking the count first means that an extra operation fails as well as a missing one. An
    // ASSERT here leaves only this function, and the calling test goes on.
    ASSERT_EQ(description.operations.size(), std::size(kOperations));
    for (const std::string operation : kOperations) {
        const auto binding = description.operations.find(operation);
        ASSERT_NE(binding, description.operations.end()) << operation;
        // The action is the namespace with the operation's name put directly after it:
        // "urn:described-quotes:" gives "urn:described-quotes:MnGetQuotes". A namespace therefore
        // has to bring its own separator.
        EXPECT_EQ(binding->second.soapAction, ns + operation);
        EXPECT_EQ(binding->second.namespaceUri, ns);
    }
}

TEST(ServedDescription, IsThePackagedOneWithTheGatewaysAddress) {
    testsupport::LoopbackQuoteServer server;
    std::string expected = ReadText(kPackagedDescription);
    // The address comes from the packaged file itself, and the attribute's name and quotes are
    // part of the search, so a mention of it elsewhere in the text is not taken for it.
    const std::string address = "location=\"" + Read(expected).endpoint + "\"";
    const std::size_t at = expected.find(address);
    // Must stop the test: replace would throw if given npos as a position.
    ASSERT_NE(at, std::string::npos);
    expected.replace(at, address.size(), "location=\"" + server.url() + "\"");

    // The whole text is compared, so a difference in a comment or in white space fails too.
    EXPECT_EQ(ServedDescription(server.url()), expected);
}

TEST(ServedDescription, ReaderFindsThePackagedNamespaceAndActions) {
    testsupport::LoopbackQuoteServer server;
    const quotes::ServiceDescription packaged = Read(ReadText(kPackagedDescription));
    const quotes::ServiceDescription served = Read(ServedDescription(server.url()));

    ExpectBoundIn(packaged, product::kServiceNamespace);
    ExpectBoundIn(served, product::kServiceNamespace);
    EXPECT_EQ(packaged.endpoint,
              std::string("http://") + product::kQuoteServerHost + product::kEndpointPath);
    EXPECT_EQ(served.endpoint, server.url());
}

TEST(ServedDescription, WsdlModeCallsTheGatewayItNames) {
    testsupport::LoopbackQuoteServer server;
    const testsupport::TemporaryFile file("served-wsdl");
    // The stream is a temporary and closes at the end of this statement, so the file is complete
    // before the service reads it.
    std::ofstream(file.path(), std::ios::binary) << ServedDescription(server.url());
    // The first argument selects WSDL mode, in which the address and the actions come from the
    // file.
    const auto service = quotes::CreatePriceService(true, file.path().string());

    const quotes::ArrayOfMnQuote quotes = service->MnGetQuotes(gateway::QuoteFeed::kQuoteClass);
    const std::vector<std::string>& ids = gateway::QuoteFeed::InstrumentIds();
    ASSERT_EQ(quotes.size(), ids.size());
    for (std::size_t i = 0; i < quotes.size(); ++i) {
        // A slot may be null, so this has to hold before the quote is read.
        ASSERT_NE(quotes[i], nullptr);
        EXPECT_EQ(quotes[i]->MnInstrumentid, ids[i]);
    }
    const quotes::QuoteSlot one =
        service->MnGetQuotesByInstrument(gateway::QuoteFeed::kQuoteClass, "USDJPY");
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one->MnInstrumentid, "USDJPY");

    const auto requests = server.requests();
    // Exactly the two calls made above; the earlier GET of the description is not counted. It also
    // keeps the index into kOperations within its two names.
    ASSERT_EQ(requests.size(), 2U);
    for (std::size_t i = 0; i < requests.size(); ++i) {
        // The SOAPAction header carries its value in double quotes, and they are part of the
        // recorded text.
        EXPECT_EQ(requests[i].soapAction,
                  "\"" + std::string(product::kServiceNamespace) + kOperations[i] + "\"");
    }
}

// The namespace is the server's own, whatever it holds: a text that XML
// must escape reaches the reader unchanged.
struct NamespaceCase {
    const char* name;
    const char* ns;
};

void PrintTo(const NamespaceCase& c, std::ostream* os) {
    *os << c.name;
}

class ServedNamespaceTest : public testing::TestWithParam<NamespaceCase> {};

TEST_P(ServedNamespaceTest, ReaderFindsTheServersNamespace) {
    gateway::QuoteServer server(kSeed, GetParam().ns);
    const int port = server.Start("127.0.0.1", 0);
    // Built from the port that Start returned, since port 0 leaves the choice to the system.
    const std::string endpoint =
        "http://127.0.0.1:" + std::to_string(port) + gateway::QuoteServer::kServicePath;
    const quotes::ServiceDescription served = Read(ServedDescription(endpoint));
    ExpectBoundIn(served, GetParam().ns);
    EXPECT_EQ(served.endpoint, endpoint);
}

// MarkupInside holds all five characters that XML has predefined entities for, both kinds of quote
// included. Escaping that missed one would break the document or change the namespace the reader
// returns.
INSTANTIATE_TEST_SUITE_P(
    Namespaces, ServedNamespaceTest,
    testing::Values(NamespaceCase{"Urn", "urn:described-quotes:"},
                    NamespaceCase{"MarkupInside", "http://quotes.example/a?b=1&c=<2>\"'/"}),
    [](const testing::TestParamInfo<NamespaceCase>& test) { return std::string(test.param.name); });

// The address is the one the client reached, written so that a URL reader
// takes it, and never the Host header, which the client chose.
struct AddressCase {
    const char* name;
    // The bare address to bind, without the brackets that an IPv6 address needs in a URL.
    const char* listen;
    const char* origin; // the URL of the listener, without its port
    std::vector<std::string> headers;
};

void PrintTo(const AddressCase& c, std::ostream* os) {
    *os << c.name;
}

class ServedAddressTest : public testing::TestWithParam<AddressCase> {};

TEST_P(ServedAddressTest, IsWhereTheClientReachedTheServer) {
    const AddressCase& c = GetParam();
    gateway::QuoteServer server(kSeed, product::kServiceNamespace);
    int port = 0;
    // Only Start is inside the try, so a machine without IPv6 skips the case, while a failure in
    // reading the description still counts.
    try {
        port = server.Start(c.listen, 0);
    } catch (const std::runtime_error& error) {
        GTEST_SKIP() << error.what();
    }
    // The parentheses make the port a std::string first; two plain character pointers could not be
    // added.
    const std::string endpoint =
        c.origin + (":" + std::to_string(port)) + gateway::QuoteServer::kServicePath;
    EXPECT_EQ(Read(ServedDescription(endpoint, c.headers)).endpoint, endpoint);
}

// The Host value in the last case would close the location attribute and open a new element if it
// were copied in as it stands. The endpoint read back would then differ from the one the client
// used.
INSTANTIATE_TEST_SUITE_P(
    Addresses, ServedAddressTest,
    testing::Values(AddressCase{"IPv4", "127.0.0.1", "http://127.0.0.1", {}},
                    AddressCase{"IPv6", "::1", "http://[::1]", {}},
                    AddressCase{"HostHeaderIgnored",
                                "127.0.0.1",
                                "http://127.0.0.1",
                                {"Host: elsewhere.example:80\"/><injected a=\""}}),
    [](const testing::TestParamInfo<AddressCase>& test) { return std::string(test.param.name); });

} // namespace
