// A new integrator's first hour with the gateway: gSOAP generates a client
// from the description the gateway serves (GET ...?wsdl), the client builds,
// and it reads the quotes of class 1 and one quote by instrument.
//
// The generators run on a local copy of the description, in a network
// namespace of their own that has no interface up, not even loopback:
// whatever they might try to fetch cannot leave the machine. The client
// then reaches the gateway on 127.0.0.1, at the address the description
// names. Exits with kSkipped when gSOAP is not installed.

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "BuildSettings.h"
#include "GsoapTools.h"
#include "gateway/QuoteFeed.h"
#include "tests/cli/ChildProcess.h"
#include "tests/support/HttpGet.h"
#include "tests/support/LoopbackQuoteServer.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ProcessResult;
using testsupport::RunProcess;

// What CTest takes for a skipped test (SKIP_RETURN_CODE).
constexpr int kSkipped = 77;
constexpr const char* kInstrument = "USDJPY";
constexpr const char* kUnknownInstrument = "NOSUCH";

// A folder of its own under the temporary folder, removed with the object.
class TemporaryFolder {
public:
    TemporaryFolder() {
        std::string pattern = (fs::temp_directory_path() / "gsoap-client-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("mkdtemp failed");
        }
        m_path = pattern;
    }
    ~TemporaryFolder() { fs::remove_all(m_path); }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;
    const fs::path& path() const { return m_path; }

private:
    fs::path m_path;
};

// A program run with no network at all.
ProcessResult RunOffline(const std::vector<std::string>& argv) {
    std::vector<std::string> isolated = {"unshare", "--net", "--map-root-user"};
    isolated.insert(isolated.end(), argv.begin(), argv.end());
    return RunProcess(isolated);
}

std::string Shown(const ProcessResult& result) {
    return "exit " + std::to_string(result.exitCode) + "\n" + result.out + result.err;
}

struct PrintedQuote {
    std::string label;
    quotes::mnQuote quote;
    bool nil = false;
};

// The lines of mnPricesClient: label, then the fields or "nil".
std::vector<PrintedQuote> ReadPrinted(const std::string& text) {
    std::vector<PrintedQuote> printed;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::vector<std::string> fields;
        std::istringstream cells(line);
        std::string cell;
        while (std::getline(cells, cell, '\t')) {
            fields.push_back(cell);
        }
        PrintedQuote entry;
        entry.label = fields.empty() ? std::string() : fields[0];
        if (fields.size() == 2 && fields[1] == "nil") {
            entry.nil = true;
        } else if (fields.size() == 7) {
            entry.quote.MnInstrumentid = fields[1];
            double* prices[] = {&entry.quote.MnBid, &entry.quote.MnAsk, &entry.quote.MnHigh,
                                &entry.quote.MnLow, &entry.quote.MnClose};
            for (std::size_t i = 0; i < std::size(prices); ++i) {
                *prices[i] = std::strtod(fields[i + 2].c_str(), nullptr);
            }
        } else {
            throw std::runtime_error("not a line of the client: " + line);
        }
        printed.push_back(entry);
    }
    return printed;
}

void ExpectSameQuote(const quotes::mnQuote& got, const quotes::mnQuote& expected) {
    EXPECT_EQ(got.MnInstrumentid, expected.MnInstrumentid);
    EXPECT_EQ(got.MnBid, expected.MnBid) << expected.MnInstrumentid;
    EXPECT_EQ(got.MnAsk, expected.MnAsk) << expected.MnInstrumentid;
    EXPECT_EQ(got.MnHigh, expected.MnHigh) << expected.MnInstrumentid;
    EXPECT_EQ(got.MnLow, expected.MnLow) << expected.MnInstrumentid;
    EXPECT_EQ(got.MnClose, expected.MnClose) << expected.MnInstrumentid;
}

// One run of the client: the whole class, then the named instrument. Each
// call moves the simulated feed one step, as `feed` does here.
void ExpectRunReads(const fs::path& client, const std::string& instrument,
                    gateway::QuoteFeed& feed) {
    const ProcessResult run = RunProcess({client.string(), instrument});
    ASSERT_EQ(run.exitCode, 0) << Shown(run);
    const std::vector<PrintedQuote> printed = ReadPrinted(run.out);
    const std::vector<quotes::mnQuote> all = feed.NextSnapshot(gateway::QuoteFeed::kQuoteClass);
    const std::vector<quotes::mnQuote> next = feed.NextSnapshot(gateway::QuoteFeed::kQuoteClass);
    ASSERT_EQ(printed.size(), all.size() + 1) << run.out;
    for (std::size_t i = 0; i < all.size(); ++i) {
        EXPECT_EQ(printed[i].label, "quote");
        EXPECT_FALSE(printed[i].nil) << i;
        ExpectSameQuote(printed[i].quote, all[i]);
    }
    const PrintedQuote& last = printed.back();
    EXPECT_EQ(last.label, "instrument");
    const auto found = std::find_if(next.begin(), next.end(), [&](const quotes::mnQuote& quote) {
        return quote.MnInstrumentid == instrument;
    });
    if (found == next.end()) {
        EXPECT_TRUE(last.nil) << run.out;
    } else {
        ASSERT_FALSE(last.nil) << run.out;
        ExpectSameQuote(last.quote, *found);
    }
}

TEST(GsoapClient, GeneratedFromTheServedDescriptionReadsTheGateway) {
    ASSERT_EQ(RunOffline({"true"}).exitCode, 0)
        << "cannot make a network namespace for the generators (unshare --net)";
    testsupport::LoopbackQuoteServer server;
    const TemporaryFolder work;
    const fs::path description = work.path() / "mnPrices.wsdl";
    const fs::path header = work.path() / "mnPrices.h";
    const fs::path generated = work.path() / "generated";
    const fs::path client = work.path() / "mnPricesClient";
    fs::create_directory(generated);

    const testsupport::HttpReply served = testsupport::HttpGet(server.url() + "?wsdl");
    ASSERT_EQ(served.status, 200);
    std::ofstream(description, std::ios::binary) << served.body;
    // Everything a client needs is in the one document: nothing to fetch.
    EXPECT_FALSE(std::regex_search(served.body, std::regex(R"(<([\w.-]+:)?(import|include)\b)")))
        << served.body;

    const ProcessResult wsdl2h = RunOffline({gsoaptools::kWsdl2h, "-t", gsoaptools::kTypemap, "-o",
                                             header.string(), description.string()});
    ASSERT_EQ(wsdl2h.exitCode, 0) << Shown(wsdl2h);
    EXPECT_EQ(wsdl2h.err.find("Warning"), std::string::npos) << wsdl2h.err;
    EXPECT_EQ(wsdl2h.err.find("Undefined"), std::string::npos) << wsdl2h.err;

    // -j: the proxy class; -C: the client side only; -x: no sample messages.
    const ProcessResult soapcpp2 =
        RunOffline({gsoaptools::kSoapcpp2, "-j", "-C", "-x", "-d", generated.string(),
                    std::string("-I") + gsoaptools::kImportDir, header.string()});
    ASSERT_EQ(soapcpp2.exitCode, 0) << Shown(soapcpp2);
    EXPECT_EQ(soapcpp2.err.find("error"), std::string::npos) << soapcpp2.err;

    std::vector<std::string> build = {gsoaptools::kCompiler,
                                      "-std=c++17",
                                      "-I" + generated.string(),
                                      "-o",
                                      client.string(),
                                      GSOAP_CLIENT_SOURCE,
                                      (generated / "soapC.cpp").string(),
                                      (generated / "soapmnPricesSoapProxy.cpp").string()};
    build.insert(build.end(), gsoaptools::kClientFlags.begin(), gsoaptools::kClientFlags.end());
    const ProcessResult compiled = RunProcess(build);
    ASSERT_EQ(compiled.exitCode, 0) << Shown(compiled);

    gateway::QuoteFeed feed(testsupport::LoopbackQuoteServer::kDefaultSeed);
    ExpectRunReads(client, kInstrument, feed);
    ExpectRunReads(client, kUnknownInstrument, feed);

    // The actions the description gives, in the server's namespace.
    const std::string ns = product::kServiceNamespace;
    const std::vector<std::string> actions = {"MnGetQuotes", "MnGetQuotesByInstrument",
                                              "MnGetQuotes", "MnGetQuotesByInstrument"};
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), actions.size());
    for (std::size_t i = 0; i < actions.size(); ++i) {
        EXPECT_EQ(requests[i].soapAction, "\"" + ns + actions[i] + "\"");
    }
}

} // namespace

int main(int argc, char** argv) {
    if (*gsoaptools::kMissing != '\0') {
        std::cout << "gSOAP is not installed (Debian packages gsoap, libgsoap-dev); missing: "
                  << gsoaptools::kMissing << "\n";
        return kSkipped;
    }
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
