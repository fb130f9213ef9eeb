// quote-server's command line: every number parsed whole and within its
// range, and the range the same in the usage text and the manual page.
#include "gateway/ServerOptions.h"

#include <chrono>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gateway/FetchSchedule.h"
#include "gateway/QuoteServer.h"
#include "tests/support/DocumentText.h"

namespace {

using gateway::OptionError;
using gateway::ParseServerOptions;

// Gives argument lists to ParseServerOptions and compares the fields it returns, or the text of
// the OptionError it throws, with tables of accepted and refused values. The later tests take
// limits and defaults from the code, write them as phrases and look for those phrases in the usage
// text, the manual page, the README and the run script. Entry and ManualEntry first cut out the
// part about one option, so that a range given for another option cannot satisfy the check. No
// server is started.
struct BadValueCase {
    const char* name;
    std::string option;
    std::string value;
    std::string range;
};

void PrintTo(const BadValueCase& c, std::ostream* os) {
    *os << c.name;
}

class RefusesOptionValue : public testing::TestWithParam<BadValueCase> {};

TEST_P(RefusesOptionValue, NamingTheOptionAndItsRange) {
    const BadValueCase& c = GetParam();
    try {
        ParseServerOptions({c.option, c.value});
        // Reached only when nothing was thrown. An exception of another type is not caught here
        // and fails the test as well.
        FAIL() << "accepted";
    } catch (const OptionError& error) {
        // The whole message is compared, and it quotes the value as it was typed: "--port takes a
        // whole number from 0 to 65535, not '12ab'". An empty value shows as two quotes with
        // nothing between them.
        EXPECT_EQ(std::string(error.what()),
                  c.option + " takes a whole number " + c.range + ", not '" + c.value + "'");
    }
}

// Besides the values just outside each range, the table holds texts that common number parsers
// accept. "12ab" and "1.5" start with a valid number, "+80" and " 80" have a sign or a space in
// front, and 0x1F4 is 500, which would be in range if hexadecimal were read. 18446744073709551616
// is 2 to the power of 64, one more than a 64-bit seed can hold, so it must be refused and not
// wrap round to 0.
INSTANTIATE_TEST_SUITE_P(
    Values, RefusesOptionValue,
    testing::Values(BadValueCase{"PortTooLarge", "--port", "70000", "from 0 to 65535"},
                    BadValueCase{"PortJustTooLarge", "--port", "65536", "from 0 to 65535"},
                    BadValueCase{"PortTrailing", "--port", "12ab", "from 0 to 65535"},
                    BadValueCase{"PortOverflow", "--port", "99999999999", "from 0 to 65535"},
                    BadValueCase{"PortNegative", "--port", "-1", "from 0 to 65535"},
                    BadValueCase{"PortSign", "--port", "+80", "from 0 to 65535"},
                    BadValueCase{"PortSpace", "--port", " 80", "from 0 to 65535"},
                    BadValueCase{"PortEmpty", "--port", "", "from 0 to 65535"},
                    BadValueCase{"DelayNegative", "--delay", "-5", "from 0 to 86400000"},
                    BadValueCase{"DelayAbsurd", "--delay", "86400001", "from 0 to 86400000"},
                    BadValueCase{"DelayFraction", "--delay", "1.5", "from 0 to 86400000"},
                    BadValueCase{"ThreadsNone", "--threads", "0", "from 1 to 64"},
                    BadValueCase{"ThreadsMany", "--threads", "65", "from 1 to 64"},
                    BadValueCase{"StatusBelow", "--status", "99", "from 100 to 599"},
                    BadValueCase{"StatusAbove", "--status", "600", "from 100 to 599"},
                    BadValueCase{"StatusHex", "--status", "0x1F4", "from 100 to 599"},
                    BadValueCase{"SeedOverflow", "--seed", "18446744073709551616",
                                 "from 0 to 18446744073709551615"},
                    BadValueCase{"SeedNegative", "--seed", "-1", "from 0 to 18446744073709551615"}),
    [](const testing::TestParamInfo<BadValueCase>& caseInfo) { return caseInfo.param.name; });

TEST(ServerOptions, TakesEveryNumberAtTheEndsOfItsRange) {
    // All five options go in one call, so this also shows that they can be combined and do not
    // overwrite each other.
    const gateway::ServerOptions low = ParseServerOptions(
        {"--port", "0", "--threads", "1", "--seed", "0", "--status", "100", "--delay", "0"});
    EXPECT_EQ(low.port, 0);
    EXPECT_EQ(low.threads, 1U);
    EXPECT_EQ(low.seed, 0U);
    EXPECT_EQ(low.faults.statusCode, 100);
    EXPECT_EQ(low.faults.delay.count(), 0);
    const gateway::ServerOptions high =
        ParseServerOptions({"--port", "65535", "--threads", "64", "--seed", "18446744073709551615",
                            "--status", "599", "--delay", "86400000"});
    EXPECT_EQ(high.port, 65535);
    EXPECT_EQ(high.threads, 64U);
    // The largest seed needs all 64 bits without a sign; parsing through a signed type would lose
    // it.
    EXPECT_EQ(high.seed, UINT64_MAX);
    EXPECT_EQ(high.faults.statusCode, 599);
    EXPECT_EQ(high.faults.delay.count(), 86400000);
}

TEST(ServerOptions, DefaultsServeWithoutFaults) {
    const gateway::ServerOptions options = ParseServerOptions({});
    EXPECT_EQ(options.port, 0);
    // 0 is outside the range of 1 to 64 that the option accepts, so it can only mean that no
    // number was given. The documents describe that default as one thread per core, from 2 to 4.
    EXPECT_EQ(options.threads, 0U);
    EXPECT_EQ(options.seed, 1U);
    EXPECT_EQ(options.host, "127.0.0.1");
    // Compares the whole structure with a default one, so a fault setting added later is covered
    // if its comparison includes it.
    EXPECT_EQ(options.faults, gateway::ServerFaults{});
}

struct UrlCase {
    const char* name;
    std::string url;
    bool accepted;
};

void PrintTo(const UrlCase& c, std::ostream* os) {
    *os << c.name;
}

class PublisherUrl : public testing::TestWithParam<UrlCase> {};

// Both publishers' addresses follow one rule: rates over plain http could be
// altered on the way, except from this machine.
TEST_P(PublisherUrl, IsHttpsOrPlainHttpToLoopback) {
    // Runs each address through both options, so a rule changed for one publisher alone fails
    // here.
    for (const std::string option : {"--ecb-url", "--nbu-url"}) {
        if (GetParam().accepted) {
            const gateway::ServerOptions options = ParseServerOptions({option, GetParam().url});
            // The address must be stored just as it was given, in the field that belongs to the
            // option.
            EXPECT_EQ(option == "--ecb-url" ? options.ecbUrl : options.nbuUrl, GetParam().url);
            continue;
        }
        try {
            ParseServerOptions({option, GetParam().url});
            // Does not leave the test, so the other option is still tried.
            ADD_FAILURE() << option << " " << GetParam().url << " accepted";
        } catch (const OptionError& error) {
            // The same reason is expected for each refused address, even for text that is no URL
            // at all. The rest of the message is left free.
            EXPECT_NE(std::string(error.what()).find("is not https"), std::string::npos)
                << error.what();
        }
    }
}

// The plain http cases show that the host is what counts, with or without IPv6 brackets.
// NameOverHttp begins with "localhost" but is another host, so comparing only the start of the
// name would wrongly accept it. OtherScheme points at this machine and is still refused: loopback
// excuses http and no other scheme.
INSTANTIATE_TEST_SUITE_P(Urls, PublisherUrl,
                         testing::Values(UrlCase{"Https", "https://bank.example", true},
                                         UrlCase{"LoopbackHttp", "http://127.0.0.1:8080", true},
                                         UrlCase{"LoopbackIpv6Http", "http://[::1]:8080", true},
                                         UrlCase{"RemoteHttp", "http://192.0.2.1", false},
                                         UrlCase{"NameOverHttp", "http://localhost.example", false},
                                         UrlCase{"OtherScheme", "ftp://127.0.0.1/rates", false},
                                         UrlCase{"NotAUrl", "bank", false}),
                         [](const testing::TestParamInfo<UrlCase>& caseInfo) {
                             return caseInfo.param.name;
                         });

// The addresses are written out here, so changing a default in the code also needs a change in
// this test.
TEST(ServerOptions, PublishersDefaultToTheirOwnSites) {
    const gateway::ServerOptions options = ParseServerOptions({});
    EXPECT_EQ(options.ecbUrl, "https://www.ecb.europa.eu/stats/eurofxref/eurofxref-daily.xml");
    EXPECT_EQ(options.nbuUrl, "https://bank.gov.ua");
}

// Covers an unknown name, an option at the end of the line with no value after it, and a source
// name that does not exist. Each has to be refused and not passed over.
TEST(ServerOptions, RefusesAnUnknownOptionOrAMissingValue) {
    EXPECT_THROW(ParseServerOptions({"--verbose"}), OptionError);
    EXPECT_THROW(ParseServerOptions({"--port"}), OptionError);
    EXPECT_THROW(ParseServerOptions({"--source", "feed"}), OptionError);
}

using testsupport::SourceFile;
using testsupport::Unwrapped;

// The text that documents one option: from its name to the next option.
std::string Entry(const std::string& text, const std::string& name, const std::string& next) {
    const std::size_t start = text.find(name);
    // A missing entry gives an empty text, in which no phrase is found, so the caller's check
    // fails and names the option.
    if (start == std::string::npos) {
        return {};
    }
    // The search for the next option starts after the name, so the entry's own dashes do not end
    // it. For the last option find returns npos, and the length is then larger than what is left,
    // so substr takes everything to the end.
    return text.substr(start, text.find(next, start + name.size()) - start);
}

std::string ManualEntry(const std::string& manual, const std::string& name) {
    std::string escaped = name;
    // The manual page writes each hyphen as a backslash and a hyphen, so "--port" is looked up as
    // "\-\-port". The first two characters are replaced unseen, so the name must begin with two
    // dashes.
    escaped.replace(0, 2, "\\-\\-");
    // The .BI line names the option and the next .TP begins another entry. The space after the
    // name keeps it from matching a longer name that starts the same way.
    return Entry(manual, ".BI " + escaped + " ", ".TP");
}

TEST(ServerOptions, UsageAndManualPageGiveEachRange) {
    const std::string manual = SourceFile("packaging/quote-server.1");
    // Without this, a page that could not be read would show up as one failure per option.
    ASSERT_FALSE(manual.empty());
    for (const gateway::NumberOption& option : gateway::kNumberOptions) {
        const std::string name(option.name);
        // Written from the same table as the options: a least of 0 and a most of 65535 give "from
        // 0 to 65535".
        const std::string range =
            "from " + std::to_string(option.least) + " to " + std::to_string(option.most);
        // The entry is cut from the raw text and unwrapped afterwards, because the mark of the
        // next option contains a line break.
        EXPECT_NE(Unwrapped(Entry(gateway::kServerUsage, "  " + name + " ", "\n  --")).find(range),
                  std::string::npos)
            << name << " in the usage text";
        EXPECT_NE(Unwrapped(ManualEntry(manual, name)).find(range), std::string::npos)
            << name << " in the manual page";
    }
}

// Each fact is written once in the code; the documents say it in the same
// words.
TEST(ServerOptions, DocumentsSayWhatTheCodeDoes) {
    const std::string usage = Unwrapped(gateway::kServerUsage);
    const std::string manual = Unwrapped(SourceFile("packaging/quote-server.1"));
    const std::string readme = Unwrapped(SourceFile("README.md"));
    const std::string run = Unwrapped(SourceFile("scripts/run"));
    ASSERT_FALSE(manual.empty());
    ASSERT_FALSE(readme.empty());
    ASSERT_FALSE(run.empty());
    // The publication time exists as a number and as a phrase, and this ties the two together: an
    // hour of 16 requires "16:00" in the phrase. The documents are then searched for the phrase
    // alone.
    EXPECT_NE(std::string(gateway::kPublicationTime)
                  .find(std::to_string(gateway::kPublicationHour.count()) + ":00"),
              std::string::npos);
    const gateway::ServerLimits limits;
    // Shifting right by 10 divides by 1024, so a limit of 65536 bytes would read as 64 KiB. A
    // limit that is not a multiple of 1024 would be rounded down in the text.
    const std::string bodyLimit =
        "above " + std::to_string(limits.maxBodySize >> 10) + " KiB are refused (413)";
    const std::string logLimit =
        "keeps the latest " + std::to_string(limits.maxLoggedRequests) + " requests";
    // The deadline is cut to whole seconds, so 1500 milliseconds would be written as "1 s".
    const std::string connectionLimits =
        "A request must be in within " +
        std::to_string(
            std::chrono::duration_cast<std::chrono::seconds>(limits.requestDeadline).count()) +
        " s of its first byte, and one client address holds at most " +
        std::to_string(limits.maxConnectionsPerClient) + " connections";
    for (const auto& [name, text] :
         {std::pair{"usage", usage}, std::pair{"manual", manual}, std::pair{"README", readme}}) {
        EXPECT_NE(text.find(gateway::kPublicationTime), std::string::npos) << name;
        EXPECT_NE(text.find(gateway::kExitStatusText), std::string::npos) << name;
    }
    EXPECT_NE(run.find(gateway::kPublicationTime), std::string::npos) << "scripts/run";
    // The README is left out here because it states these two limits in shorter words, which are
    // checked further down.
    for (const auto& [name, text] : {std::pair{"usage", usage}, std::pair{"manual", manual}}) {
        EXPECT_NE(text.find(bodyLimit), std::string::npos) << name;
        EXPECT_NE(text.find(logLimit), std::string::npos) << name;
    }
    for (const auto& [name, text] :
         {std::pair{"usage", usage}, std::pair{"manual", manual}, std::pair{"README", readme}}) {
        EXPECT_NE(text.find(connectionLimits), std::string::npos) << name;
    }
    EXPECT_NE(readme.find("above " + std::to_string(limits.maxBodySize >> 10) + " KiB (413)"),
              std::string::npos);
    EXPECT_NE(readme.find("latest " + std::to_string(limits.maxLoggedRequests) + " requests"),
              std::string::npos);
    const gateway::ServerOptions defaults = gateway::ParseServerOptions({});
    // The texts come from parsing an empty command line, so a changed default fails until the
    // documents follow. Threads needs a fixed phrase, as its parsed default is 0 and does not say
    // how many will run.
    const std::pair<std::string, std::string> defaultOf[] = {
        {"--port", "(default " + std::to_string(defaults.port) + ")"},
        {"--seed", "(default " + std::to_string(defaults.seed) + ")"},
        {"--host", "(default " + defaults.host + ")"},
        {"--source", "(default " + defaults.source + ")"},
        {"--threads", "(default: one per core, from 2 to 4)"}};
    // Read again without Unwrapped, since ManualEntry looks for the page's own .BI and .TP marks
    // and the result is unwrapped only afterwards.
    const std::string rawManual = SourceFile("packaging/quote-server.1");
    for (const auto& [option, text] : defaultOf) {
        EXPECT_NE(Unwrapped(Entry(gateway::kServerUsage, "  " + option + " ", "\n  --")).find(text),
                  std::string::npos)
            << option << " in the usage text";
        EXPECT_NE(Unwrapped(ManualEntry(rawManual, option)).find(text), std::string::npos)
            << option << " in the manual page";
    }
}

} // namespace
