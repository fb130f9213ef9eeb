#include "quotes/ServiceDescription.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <utility>

#include <gtest/gtest.h>

#include "quotes/ServiceErrors.h"
#include "tests/quotes/messages/FixtureFiles.h"

namespace quotes {
namespace {

constexpr const char* kEndpoint = "http://127.0.0.1:8080/wsMetaInfo/mnPrices.asmx";

// "@" stands for the fixture folder in locations and expected texts.
std::string Expand(std::string text) {
    const std::string folder = test::FixturePath("");
    for (auto at = text.find('@'); at != std::string::npos;
         at = text.find('@', at + folder.size())) {
        text.replace(at, 1, folder);
    }
    return text;
}

TEST(ServiceDescriptionTest, ReadsEndpointActionsAndNamespacesFromTheSoapBinding) {
    const ServiceDescription description =
        ReadServiceDescription(test::FixturePath("mnPrices.wsdl"), kServiceName, kPortName);
    EXPECT_EQ(description.endpoint, kEndpoint);
    ASSERT_EQ(description.operations.size(), 2U);

    const OperationBinding& quotes = description.operations.at("MnGetQuotes");
    EXPECT_EQ(quotes.soapAction, "http://quotes.zorvel.example/mnPrices/MnGetQuotes");
    EXPECT_EQ(quotes.namespaceUri, "urn:quotes-from-body");

    // No soapAction and no body namespace: an empty action, the target namespace.
    const OperationBinding& byInstrument = description.operations.at("MnGetQuotesByInstrument");
    EXPECT_EQ(byInstrument.soapAction, "");
    EXPECT_EQ(byInstrument.namespaceUri, "http://quotes.zorvel.example/mnPrices/");
}

struct EndpointCase {
    const char* name;
    const char* location;
    const char* service;
    const char* port;
    const char* endpoint;
};

void PrintTo(const EndpointCase& c, std::ostream* os) {
    *os << c.name;
}

class EndpointTest : public ::testing::TestWithParam<EndpointCase> {};

TEST_P(EndpointTest, FindsThePortsAddress) {
    const EndpointCase& c = GetParam();
    EXPECT_EQ(ReadServiceDescription(Expand(c.location), c.service, c.port).endpoint, c.endpoint);
}

INSTANTIATE_TEST_SUITE_P(
    Locations, EndpointTest,
    ::testing::Values(EndpointCase{"Path", "@mnPrices.wsdl", "mnPrices", "mnPricesSoap", kEndpoint},
                      EndpointCase{"FileUrl", "file://@mnPrices.wsdl", "mnPrices", "mnPricesSoap",
                                   kEndpoint},
                      EndpointCase{"FileUrlOnLocalhost", "FILE://localhost@mnPrices.wsdl",
                                   "mnPrices", "mnPricesSoap", kEndpoint},
                      EndpointCase{"FileUrlWithoutAuthority", "file:@mnPrices.wsdl", "mnPrices",
                                   "mnPricesSoap", kEndpoint},
                      EndpointCase{"FileUrlWithPercentEscapes", "file://@mnPrices%2Ew%73dl",
                                   "mnPrices", "mnPricesSoap", kEndpoint},
                      EndpointCase{"FileUrlWithFragment", "file://@mnPrices.wsdl#top", "mnPrices",
                                   "mnPricesSoap", kEndpoint},
                      EndpointCase{"OtherService", "@mnPrices.wsdl", "other", "mnPricesSoap",
                                   "http://wrong.example/"},
                      EndpointCase{"PortWithoutKnownBinding", "@mnPrices.wsdl", "mnPrices",
                                   "noBinding", "http://127.0.0.1:8080/nobinding"}),
    [](const auto& instance) { return instance.param.name; });

TEST(ServiceDescriptionTest, PortWithoutKnownBindingHasNoOperations) {
    EXPECT_TRUE(
        ReadServiceDescription(test::FixturePath("mnPrices.wsdl"), kServiceName, "noBinding")
            .operations.empty());
}

struct FailureCase {
    const char* name;
    const char* location;
    const char* service;
    const char* port;
    const char* message;
};

void PrintTo(const FailureCase& c, std::ostream* os) {
    *os << c.name;
}

class ServiceDescriptionFailureTest : public ::testing::TestWithParam<FailureCase> {};

TEST_P(ServiceDescriptionFailureTest, FailsWithItsText) {
    const FailureCase& c = GetParam();
    try {
        ReadServiceDescription(Expand(c.location), c.service, c.port);
        FAIL() << "no failure";
    } catch (const ServiceError& error) {
        EXPECT_EQ(error.what(), Expand(c.message));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Descriptions, ServiceDescriptionFailureTest,
    ::testing::Values(
        FailureCase{"UnknownService", "@mnPrices.wsdl", "missing", "mnPricesSoap",
                    "Unable to retrieve the URL endpoint for Service/Port 'missing'/'mnPricesSoap' "
                    "from WSDL '@mnPrices.wsdl'"},
        FailureCase{"UnknownPort", "@mnPrices.wsdl", "mnPrices", "missing",
                    "Unable to retrieve the URL endpoint for Service/Port 'mnPrices'/'missing' "
                    "from WSDL '@mnPrices.wsdl'"},
        FailureCase{"Soap12AddressOnly", "@mnPrices.wsdl", "mnPrices", "mnPricesSoap12",
                    "Unable to retrieve the URL endpoint for Service/Port "
                    "'mnPrices'/'mnPricesSoap12' from WSDL '@mnPrices.wsdl'"},
        FailureCase{"PortWithoutAddress", "@mnPrices.wsdl", "mnPrices", "noAddress",
                    "Unable to retrieve the URL endpoint for Service/Port 'mnPrices'/'noAddress' "
                    "from WSDL '@mnPrices.wsdl'"},
        FailureCase{"EmptyAddress", "@mnPrices.wsdl", "mnPrices", "emptyAddress",
                    "Unable to retrieve the URL endpoint for Service/Port "
                    "'mnPrices'/'emptyAddress' from WSDL '@mnPrices.wsdl'"},
        FailureCase{"NotWsdl", "@not_a_wsdl.xml", "mnPrices", "mnPricesSoap",
                    "Unable to retrieve the URL endpoint for Service/Port "
                    "'mnPrices'/'mnPricesSoap' from WSDL '@not_a_wsdl.xml'"},
        FailureCase{"HttpLocation", "http://127.0.0.1:9/mnPrices.wsdl", "mnPrices", "mnPricesSoap",
                    "Unable to read WSDL 'http://127.0.0.1:9/mnPrices.wsdl' - only local files "
                    "are read"},
        FailureCase{"HttpsLocation", "HTTPS://quotes.zorvel.example/mnPrices.wsdl", "mnPrices",
                    "mnPricesSoap",
                    "Unable to read WSDL 'HTTPS://quotes.zorvel.example/mnPrices.wsdl' - only "
                    "local files are read"},
        FailureCase{"MissingFile", "@absent.wsdl", "mnPrices", "mnPricesSoap",
                    "Unable to read WSDL '@absent.wsdl'"},
        FailureCase{"Folder", "@", "mnPrices", "mnPricesSoap",
                    "Unable to read WSDL '@' - not a regular file"},
        FailureCase{"Device", "/dev/zero", "mnPrices", "mnPricesSoap",
                    "Unable to read WSDL '/dev/zero' - not a regular file"},
        FailureCase{"FileUrlOnAnotherHost", "file://quotes.zorvel.example@mnPrices.wsdl",
                    "mnPrices", "mnPricesSoap",
                    "Unable to read WSDL 'file://quotes.zorvel.example@mnPrices.wsdl' - only "
                    "local files are read"},
        FailureCase{"FileUrlWithRelativePath", "file:mnPrices.wsdl", "mnPrices", "mnPricesSoap",
                    "Unable to read WSDL 'file:mnPrices.wsdl' - not a valid file URL"},
        FailureCase{"FileUrlWithBrokenEscape", "file://@mnPrices.wsdl%2", "mnPrices",
                    "mnPricesSoap",
                    "Unable to read WSDL 'file://@mnPrices.wsdl%2' - not a valid "
                    "file URL"},
        FailureCase{"FileUrlWithNul", "file://@mnPrices.wsdl%00.txt", "mnPrices", "mnPricesSoap",
                    "Unable to read WSDL 'file://@mnPrices.wsdl%00.txt' - not a valid file URL"},
        FailureCase{"NotWellFormed", "@truncated.wsdl", "mnPrices", "mnPricesSoap",
                    "Unable to read WSDL '@truncated.wsdl' - Premature end of data in tag "
                    "service line 3"},
        FailureCase{"DocumentTypeDeclaration", "@dtd.wsdl", "mnPrices", "mnPricesSoap",
                    "Unable to read WSDL '@dtd.wsdl' - Document type declarations are not "
                    "accepted"}),
    [](const auto& instance) { return instance.param.name; });

// A folder of its own from mkdtemp, removed with the object.
class TemporaryFolder {
public:
    TemporaryFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "cc-wsdl-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("mkdtemp failed");
        }
        m_path = pattern;
    }
    ~TemporaryFolder() { std::filesystem::remove_all(m_path); }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;
    std::string File(const std::string& name) const { return (m_path / name).string(); }

private:
    std::filesystem::path m_path;
};

std::string FailureText(const std::string& location) {
    try {
        ReadServiceDescription(location, kServiceName, kPortName);
    } catch (const ServiceError& error) {
        return error.what();
    }
    return "no failure";
}

// Not in the table above: "@" stands for the fixture folder there.
TEST(ServiceDescriptionTest, TextsLeaveOutTheUserPartOfALocation) {
    EXPECT_EQ(FailureText("http://trader:s3cret@127.0.0.1:9/mnPrices.wsdl"),
              "Unable to read WSDL 'http://127.0.0.1:9/mnPrices.wsdl' - only local files are read");
    EXPECT_EQ(FailureText("file://trader:s3cret@localhost/mnPrices.wsdl"),
              "Unable to read WSDL 'file://localhost/mnPrices.wsdl' - only local files are read");
}

// Opening a FIFO for reading waits for a writer; the description is refused
// before that.
TEST(ServiceDescriptionTest, FifoIsRefusedWithoutWaiting) {
    const TemporaryFolder folder;
    const std::string fifo = folder.File("mnPrices.wsdl");
    ASSERT_EQ(mkfifo(fifo.c_str(), S_IRUSR | S_IWUSR), 0);
    EXPECT_EQ(FailureText(fifo), "Unable to read WSDL '" + fifo + "' - not a regular file");
}

TEST(ServiceDescriptionTest, FileOverTheSizeLimitIsRefused) {
    const TemporaryFolder folder;
    const std::string description = test::ReadFixture("mnPrices.wsdl");
    constexpr std::size_t kLimit = std::size_t{1} << 20;
    const std::string atLimit = folder.File("at-limit.wsdl");
    const std::string overLimit = folder.File("over-limit.wsdl");
    // The description, then a comment that fills it up to the size.
    for (const auto& [path, size] :
         {std::pair{atLimit, kLimit}, std::pair{overLimit, kLimit + 1}}) {
        std::ofstream file(path, std::ios::binary);
        file << description << "<!--" << std::string(size - description.size() - 7, 'x') << "-->";
        ASSERT_TRUE(file.good());
    }
    EXPECT_EQ(std::filesystem::file_size(atLimit), kLimit);
    EXPECT_EQ(ReadServiceDescription(atLimit, kServiceName, kPortName).endpoint, kEndpoint);
    EXPECT_EQ(FailureText(overLimit),
              "Unable to read WSDL '" + overLimit + "' - larger than 1048576 bytes");
}

TEST(ServiceDescriptionTest, FileUrlDecodesASpaceInTheName) {
    const TemporaryFolder folder;
    const std::string path = folder.File("mn Prices.wsdl");
    std::ofstream(path, std::ios::binary) << test::ReadFixture("mnPrices.wsdl");
    const std::string url = "file://" + folder.File("mn%20Prices.wsdl");
    EXPECT_EQ(ReadServiceDescription(url, kServiceName, kPortName).endpoint, kEndpoint);
}

} // namespace
} // namespace quotes
