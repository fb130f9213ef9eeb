/*
 * Runs base::CurlEasy through real transfers and checks what a caller gets back: curl's result
 * code, the collected body and the error text. The transfers go through Get, which ties a
 * CappedBody to the handle before it performs the request, so a test sets the body's maxBytes
 * first and reads the body afterwards.
 */
#include "base/CurlEasy.h"

#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "BuildSettings.h"
#include "tests/support/ClosedPort.h"
#include "tests/support/RawHttpServer.h"

namespace {

using testsupport::CannedResponse;
using testsupport::RawHttpServer;

CURLcode Get(base::CurlEasy& curl, const std::string& url, base::CappedBody& body) {
    curl.CollectInto(body);
    // libcurl copies the string, so the handle does not depend on url after this call.
    curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
    return curl_easy_perform(curl.get());
}

struct CapCase {
    const char* name;
    std::size_t maxBytes;
    // Whether the 100-byte answer fits: it does at a cap of 100, but not at 99.
    bool whole;
};

void PrintTo(const CapCase& c, std::ostream* os) {
    *os << c.name;
}

class CappedBodyTest : public testing::TestWithParam<CapCase> {};

TEST_P(CappedBodyTest, KeepsABodyWithinItsSizeAndEndsTheTransferPastIt) {
    const std::string answer(100, 'x');
    RawHttpServer server(CannedResponse("text/plain", answer));
    base::CurlEasy curl;
    base::CappedBody body;
    body.maxBytes = GetParam().maxBytes;
    const CURLcode result = Get(curl, server.url("/"), body);
    if (GetParam().whole) {
        EXPECT_EQ(result, CURLE_OK);
        EXPECT_FALSE(body.tooLarge);
        EXPECT_EQ(body.bytes, answer);
    } else {
        // The code libcurl gives when its write callback refuses data; tooLarge tells the cap
        // apart from other write errors.
        EXPECT_EQ(result, CURLE_WRITE_ERROR);
        EXPECT_TRUE(body.tooLarge);
        // Only an upper bound: how much of the answer is kept before the stop is left open.
        EXPECT_LE(body.bytes.size(), GetParam().maxBytes);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, CappedBodyTest,
    testing::Values(CapCase{"Exactly", 100, true}, CapCase{"Larger", 4096, true},
                    CapCase{"OneByteShort", 99, false}, CapCase{"Nothing", 0, false}),
    [](const testing::TestParamInfo<CapCase>& caseInfo) { return caseInfo.param.name; });

TEST(CurlEasyTest, SendsTheProductsUserAgent) {
    RawHttpServer server(CannedResponse("text/plain", "ok"));
    base::CurlEasy curl;
    base::CappedBody body;
    body.maxBytes = 16;
    ASSERT_EQ(Get(curl, server.url("/"), body), CURLE_OK);
    // Fatal, since front() below needs at least one request.
    ASSERT_EQ(server.requests().size(), 1U);
    EXPECT_NE(server.requests().front().find(std::string("User-Agent: ") + product::kHttpAgent),
              std::string::npos)
        << server.requests().front();
}

TEST(CurlEasyTest, TakesOnlyHttpAndHttps) {
    base::CurlEasy curl;
    base::CappedBody body;
    body.maxBytes = 16;
    // The code shows that the scheme was refused; a file that could not be read would give another
    // one.
    EXPECT_EQ(Get(curl, "file:///etc/hostname", body), CURLE_UNSUPPORTED_PROTOCOL);
    EXPECT_TRUE(body.bytes.empty());
}

TEST(CurlEasyTest, KeepsLibcurlsReasonForAFailure) {
    const testsupport::ClosedPort closed;
    base::CurlEasy curl;
    base::CappedBody body;
    body.maxBytes = 16;
    const CURLcode result =
        Get(curl, "http://127.0.0.1:" + std::to_string(closed.port()) + "/", body);
    EXPECT_EQ(result, CURLE_COULDNT_CONNECT);
    const std::string message = curl.Message(result);
    // The error buffer's text names the address; the code's text alone would not.
    EXPECT_NE(message.find("127.0.0.1"), std::string::npos) << message;
    EXPECT_NE(message.back(), '\n');
    // With the buffer's text gone, Message falls back to libcurl's fixed text for the code.
    curl.ClearMessage();
    EXPECT_EQ(curl.Message(result), curl_easy_strerror(result));
}

} // namespace
