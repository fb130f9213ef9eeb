#include "quotes/CreatePriceService.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <system_error>

#include <gtest/gtest.h>

#include "BuildSettings.h"
#include "quotes/DataDirectory.h"
#include "quotes/ServiceDescription.h"
#include "quotes/ServiceErrors.h"
#include "tests/support/ClosedPort.h"
#include "tests/support/LoopbackQuoteServer.h"

namespace {

constexpr const char* kEndpointVariable = "CURRENCY_CONVERTER_ENDPOINT";
constexpr const char* kDataDirectoryVariable = "CURRENCY_CONVERTER_DATA_DIR";

// Sets or clears an environment variable for one test and restores it after.
class VariableOverride {
public:
    VariableOverride(const char* name, const char* value)
        : m_name(name) {
        if (const char* old = std::getenv(m_name)) {
            m_old = old;
            m_hadOld = true;
        }
        if (value != nullptr) {
            setenv(m_name, value, 1);
        } else {
            unsetenv(m_name);
        }
    }
    ~VariableOverride() {
        if (m_hadOld) {
            setenv(m_name, m_old.c_str(), 1);
        } else {
            unsetenv(m_name);
        }
    }
    VariableOverride(const VariableOverride&) = delete;
    VariableOverride& operator=(const VariableOverride&) = delete;

private:
    const char* m_name;
    std::string m_old;
    bool m_hadOld = false;
};

class EndpointOverride : public VariableOverride {
public:
    explicit EndpointOverride(const char* value)
        : VariableOverride(kEndpointVariable, value) {}
};

// A fresh folder under the temporary directory, deleted with what it holds.
class TemporaryFolder {
public:
    TemporaryFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "cc-data-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("cannot make a temporary folder");
        }
        m_path = pattern;
    }
    ~TemporaryFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;
    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

std::string ReadText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(DefaultEndpoint, IsTheQuoteServerHostWithTheServicePath) {
    EndpointOverride none(nullptr);
    EXPECT_EQ(quotes::DefaultEndpoint(),
              std::string("http://") + product::kQuoteServerHost + "/wsMetaInfo/mnPrices.asmx");
}

TEST(DefaultEndpoint, EnvironmentReplacesTheWholeUrl) {
    EndpointOverride local("http://127.0.0.1:9/x.asmx");
    EXPECT_EQ(quotes::DefaultEndpoint(), "http://127.0.0.1:9/x.asmx");
}

TEST(CreatePriceService, EmptyAddressUsesTheDefaultEndpointAndSendsNothing) {
    testsupport::LoopbackQuoteServer server;
    EndpointOverride local(server.url().c_str());
    auto proxy = std::make_shared<quotes::PriceServiceProxy>();
    const auto service = quotes::CreatePriceService(false, "", proxy);
    EXPECT_EQ(service.get(), proxy.get());
    EXPECT_EQ(proxy->endpoint().url, server.url());
    EXPECT_EQ(server.connectionCount(), 0U);
    EXPECT_TRUE(server.requests().empty());
    EXPECT_FALSE(service->MnGetQuotes(1).empty());
    EXPECT_EQ(server.requests().size(), 1U);
}

TEST(CreatePriceService, UnreachableServerIsReportedByTheCallNotByCreation) {
    const testsupport::ClosedPort closed;
    const auto service = quotes::CreatePriceService(
        false, "http://127.0.0.1:" + std::to_string(closed.port()) + "/wsMetaInfo/mnPrices.asmx");
    EXPECT_THROW(service->MnGetQuotes(1), quotes::TransportError);
}

TEST(CreatePriceService, FtpAddressFailsAtOnceAndLeavesTheExistingProxy) {
    auto proxy = std::make_shared<quotes::PriceServiceProxy>();
    quotes::CreatePriceService(false, "http://127.0.0.1:9/a.asmx", proxy);
    try {
        quotes::CreatePriceService(false, "ftp://127.0.0.1/mnPrices.asmx", proxy);
        FAIL() << "no error";
    } catch (const quotes::InvalidUrlError& error) {
        EXPECT_STREQ(error.what(), "Invalid url 'ftp://127.0.0.1/mnPrices.asmx' - only supports "
                                   "'http' and 'https' schemes");
    }
    EXPECT_EQ(proxy->endpoint().url, "http://127.0.0.1:9/a.asmx");
}

// The data directory, with its override unset or empty, lies where an
// installed tree keeps it beside bin/: found from this program's own folder.
TEST(DataDirectory, IsTheEnvironmentsOrFoundFromTheProgramsFolder) {
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe");
    const std::string beside =
        (program.parent_path() / product::kDataDirFromProgram).lexically_normal().string();
    {
        VariableOverride unset(kDataDirectoryVariable, nullptr);
        EXPECT_EQ(quotes::DataDirectory(), beside);
    }
    {
        VariableOverride empty(kDataDirectoryVariable, "");
        EXPECT_EQ(quotes::DataDirectory(), beside);
    }
    VariableOverride set(kDataDirectoryVariable, "/srv/converter");
    EXPECT_EQ(quotes::DataDirectory(), "/srv/converter");
    if (*product::kDefaultServiceDescription == '\0') {
        EXPECT_EQ(quotes::DefaultServiceDescription(), "/srv/converter/mnPrices.wsdl");
    } else {
        EXPECT_EQ(quotes::DefaultServiceDescription(), product::kDefaultServiceDescription);
    }
}

// The description the build installs names the default endpoint and the
// service's SOAPActions.
TEST(DefaultServiceDescription, NamesTheDefaultEndpointAndTheActions) {
    EndpointOverride none(nullptr);
    const quotes::ServiceDescription description = quotes::ReadServiceDescription(
        CC_BUILD_DATA_DIR "/mnPrices.wsdl", quotes::kServiceName, quotes::kPortName);
    EXPECT_EQ(description.endpoint, quotes::DefaultEndpoint());
    for (const char* operation : {"MnGetQuotes", "MnGetQuotesByInstrument"}) {
        const auto binding = description.operations.find(operation);
        ASSERT_NE(binding, description.operations.end()) << operation;
        EXPECT_EQ(binding->second.soapAction, std::string(product::kServiceNamespace) + operation);
        EXPECT_EQ(binding->second.namespaceUri, product::kServiceNamespace);
    }
}

// WSDL mode with no address reads mnPrices.wsdl in the data directory: here
// the build's description, pointed at a server on loopback.
TEST(CreatePriceService, DescriptionModeReadsTheDataDirectorysDescription) {
    if (*product::kDefaultServiceDescription != '\0') {
        GTEST_SKIP() << "built with a fixed description location";
    }
    testsupport::LoopbackQuoteServer server;
    std::string text = ReadText(CC_BUILD_DATA_DIR "/mnPrices.wsdl");
    EndpointOverride none(nullptr);
    const std::string endpoint = quotes::DefaultEndpoint();
    const std::size_t at = text.find(endpoint);
    ASSERT_NE(at, std::string::npos);
    text.replace(at, endpoint.size(), server.url());
    const TemporaryFolder data;
    std::ofstream(data.path() / "mnPrices.wsdl", std::ios::binary) << text;
    VariableOverride dataDirectory(kDataDirectoryVariable, data.path().c_str());

    const auto service = quotes::CreatePriceService(true, "");
    EXPECT_TRUE(server.requests().empty());
    EXPECT_FALSE(service->MnGetQuotes(1).empty());
    EXPECT_EQ(server.requests().size(), 1U);
}

} // namespace
