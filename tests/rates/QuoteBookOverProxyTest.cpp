#include <exception>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "BuildSettings.h"
#include "gateway/SoapResponseWriter.h"
#include "quotes/PriceServiceProxy.h"
#include "quotes/ServiceErrors.h"
#include "rates/QuoteBook.h"
#include "tests/support/LoopbackQuoteServer.h"

namespace {

using gateway::ServerFaults;
using quotes::PriceServiceProxy;
using testsupport::LoopbackQuoteServer;

// The quote book's failure policy over the real proxy: an answer that cannot
// be decoded, whether its XML or one of its prices is at fault, reaches the
// policy as a ServiceError like a failed exchange does, and the snapshots
// the policy sees are the ones from before.
struct BookFailureCase {
    const char* name;
    std::string body;
    int statusCode;
    // How the text the policy gets starts.
    std::string message;
};

void PrintTo(const BookFailureCase& c, std::ostream* os) {
    *os << c.name;
}

// One quote whose bid is written as this text.
std::string AnswerWithBidText(const std::string& bidText) {
    std::string body = gateway::SoapResponseWriter(product::kServiceNamespace)
                           .GetQuotesResponse({{"EURUSD", 1.25, 1.5, 0, 0, 0}}, {});
    return body.replace(body.find("1.25"), 4, bidText);
}

class QuoteBookOverTheProxy : public testing::TestWithParam<BookFailureCase> {};

TEST_P(QuoteBookOverTheProxy, HandsEveryFailureToThePolicyAsAServiceError) {
    const BookFailureCase& c = GetParam();
    LoopbackQuoteServer server;
    auto proxy = std::make_shared<PriceServiceProxy>();
    proxy->SetEndpoint(server.url());
    const auto answer = [](double bid) {
        return gateway::SoapResponseWriter(product::kServiceNamespace)
            .GetQuotesResponse({{"EURUSD", bid, 1.5, 0, 0, 0}}, {});
    };
    std::vector<std::string> seen;
    std::vector<double> currentBids;
    rates::QuoteBook book(proxy, [&](const std::exception& error) {
        seen.push_back(dynamic_cast<const quotes::ServiceError*>(&error) != nullptr
                           ? error.what()
                           : std::string("not a ServiceError: ") + error.what());
        currentBids.push_back(book.CurrentQuotes()->front()->MnBid);
    });
    ServerFaults faults;
    faults.bodyOverride = answer(1.25);
    server.SetFaults(faults);
    book.FillQuoteBook();
    faults.bodyOverride = answer(1.375);
    server.SetFaults(faults);
    book.FetchQuotes();

    faults.bodyOverride = c.body;
    faults.statusCode = c.statusCode;
    server.SetFaults(faults);
    book.FetchQuotes();
    ASSERT_EQ(seen.size(), 1U);
    EXPECT_TRUE(seen.front().starts_with(c.message)) << seen.front();
    // The failed request left the snapshot that the swap brought back.
    EXPECT_EQ(currentBids, std::vector<double>{1.25});
    EXPECT_EQ(book.PreviousQuotes()->front()->MnBid, 1.375);
}

INSTANTIATE_TEST_SUITE_P(
    Failures, QuoteBookOverTheProxy,
    testing::Values(BookFailureCase{"Malformed", "<SOAP-ENV:Envelope", 0, "unclosed token"},
                    BookFailureCase{"BadPrice", AnswerWithBidText("1.2x5"), 0,
                                    "'1.2x5' is not a valid floating point value"},
                    BookFailureCase{"NotFound", "", 404, "Not Found (404) - 'http://127.0.0.1:"}),
    [](const testing::TestParamInfo<BookFailureCase>& test) {
        return std::string(test.param.name);
    });

} // namespace
