/*
 * Checks which addresses rates may be fetched from: https to a host of any name, plain http to the
 * loopback names and addresses listed below, and nothing else among the cases. Each refused
 * address is also given to Fetch.
 */
#include "gateway/RatesFetcher.h"

#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace {

using gateway::RatesFetcher;

struct UrlCase {
    const char* url;
    bool usable;
};

void PrintTo(const UrlCase& urlCase, std::ostream* out) {
    *out << urlCase.url;
}

class RatesUrlTest : public testing::TestWithParam<UrlCase> {};

// Rates over plain http could be altered on the way; only a publisher on
// this machine may do without TLS.
TEST_P(RatesUrlTest, IsHttpsOrLoopback) {
    // No value means that the address is usable; otherwise the text says why not.
    const std::optional<std::string> problem = RatesFetcher::UrlProblem(GetParam().url);
    EXPECT_EQ(!problem, GetParam().usable) << problem.value_or("");
    if (!GetParam().usable) {
        // Fetch has to refuse by itself, since a caller may not have asked UrlProblem first.
        EXPECT_THROW(RatesFetcher(GetParam().url).Fetch(), gateway::FetchError);
    }
}

INSTANTIATE_TEST_SUITE_P(
    RatesFetcher, RatesUrlTest,
    testing::Values(UrlCase{"https://www.ecb.europa.eu/stats/eurofxref/eurofxref-daily.xml", true},
                    UrlCase{"https://rates.example/daily.xml", true},
                    UrlCase{"http://127.0.0.1:8080/daily.xml", true},
                    UrlCase{"http://localhost/daily.xml", true},
                    UrlCase{"http://[::1]:8080/daily.xml", true},
                    UrlCase{"http://www.ecb.europa.eu/stats/eurofxref/eurofxref-daily.xml", false},
                    UrlCase{"http://192.168.1.10/daily.xml", false},
                    UrlCase{"ftp://127.0.0.1/daily.xml", false},
                    UrlCase{"file:///etc/passwd", false}, UrlCase{"not a url", false}));

} // namespace
