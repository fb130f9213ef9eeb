#include "quotes/CreatePriceService.h"

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "BuildSettings.h"
#include "quotes/ServiceErrors.h"
#include "tests/support/ClosedPort.h"
#include "tests/support/LoopbackQuoteServer.h"

namespace {

constexpr const char* kEndpointVariable = "CURRENCY_CONVERTER_ENDPOINT";

// Sets or clears the endpoint override for one test and restores it after.
class EndpointOverride {
public:
    explicit EndpointOverride(const char* value) {
        if (const char* old = std::getenv(kEndpointVariable)) {
            m_old = old;
            m_hadOld = true;
        }
        if (value != nullptr) {
            setenv(kEndpointVariable, value, 1);
        } else {
            unsetenv(kEndpointVariable);
        }
    }
    ~EndpointOverride() {
        if (m_hadOld) {
            setenv(kEndpointVariable, m_old.c_str(), 1);
        } else {
            unsetenv(kEndpointVariable);
        }
    }

private:
    std::string m_old;
    bool m_hadOld = false;
};

TEST(DefaultEndpoint, IsTheQuoteServerHostWithTheServicePath) {
    EndpointOverride none(nullptr);
    EXPECT_EQ(quotes::DefaultEndpoint(),
              std::string("http://") + settings::kQuoteServerHost + "/wsMetaInfo/mnPrices.asmx");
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

} // namespace
