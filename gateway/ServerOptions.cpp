/*
 * Turns quote-server's command line into a ServerOptions and holds its help text.
 * ParseServerOptions walks the arguments once from left to right, each option writing its own
 * field, so a repeated option keeps its last value. Numbers go through NumberValue, which takes
 * name and range from the NumberOption constants of the header. The first argument that cannot be
 * used ends the parsing with an OptionError, and no partly filled options are returned. The test
 * switches are compiled into both the text and the parser under the same macro.
 */
#include "gateway/ServerOptions.h"

#include <optional>

#include "BuildSettings.h"
#include "base/TerminalText.h"
#include "base/WholeNumber.h"
#include "gateway/EcbSource.h"
#include "gateway/NbuSource.h"
#include "gateway/RatesFetcher.h"

namespace gateway {

// Adjacent raw strings that the compiler joins into one; without the macro the middle one drops
// out and --help follows straight after --access-log. The ranges, defaults and exit statuses are
// written out by hand, so a change to the constants behind them has to be repeated here. A closing
// parenthesis directly followed by a double quote would end the literal.
const char* const kServerUsage = R"(Usage: quote-server [options]

Serves the quote service (SOAP 1.1, POST /wsMetaInfo/mnPrices.asmx, and its
WSDL at GET /wsMetaInfo/mnPrices.asmx?wsdl) on a loopback port. Prints the
port on the first line of standard output, then runs until SIGINT or SIGTERM.
Started by a service manager with a listening socket (LISTEN_PID, LISTEN_FDS),
it serves on that socket instead of --host and --port.
Request bodies above 8 KiB are refused (413). A request must be in within
10 s of its first byte, and one client address holds at most 128 connections
(loopback clients are not counted).

Prices come from one of two sources:
  simulated  a random walk from realistic prices (the default); every
             answer says its prices are simulated
  ecb        official daily rates: the European Central Bank's euro
             reference rates for the currencies, published about 16:00
             Berlin time on working days, and the National Bank of
             Ukraine's gold and silver (XAUUSD, XAGUSD from its hryvnia
             prices of a troy ounce and of a dollar), fixed every day for
             the next. Each publisher is fetched at start and after each of
             its publications (HTTPS only to the named host, bounded in time
             and size), its last good set kept in the cache folder and
             served at once, also when it cannot be reached; the one
             failing leaves the other's prices as they are. Instruments of a
             publisher with no set are sent as nil items; with no set at
             all the server answers with a SOAP fault. Every answer names
             each price's source and date, and whether the set is out of
             date, in its X-Rates-Provenance header. The dates served, the
             last attempts and their outcomes are logged on stderr and
             answered at GET /status, one entry per source.
             The days served (and, at start, each publisher's last 90 days)
             are kept in the cache folder and answered at
             GET /history?pair=EURUSD&days=90 (days 1 to 366).

The log on stderr never holds up an answer: its lines wait in a bounded
queue for a writer of their own; when stderr takes none for a while, the
lines that find no room are dropped and counted, and a failed write is
tried again a second later.

Options:
  --source simulated|ecb  where the prices come from (default simulated)
  --ecb-url URL           the reference rates file, https (plain http only to
                          loopback; default
                          https://www.ecb.europa.eu/stats/eurofxref/eurofxref-daily.xml)
  --nbu-url BASE          the National Bank of Ukraine's address, https (plain
                          http only to loopback; default https://bank.gov.ua),
                          under which its daily file is
                          /NBUStatService/v1/statdirectory/exchange?json
  --cache-dir DIR         the folder of the rates cache (default
                          $XDG_CACHE_HOME/currency-converter, else
                          ~/.cache/currency-converter)
  --host ADDRESS          listen address (default 127.0.0.1); an address
                          other than loopback is warned about on stderr
  --port N                port from 0 to 65535; 0 picks a free one (default 0)
  --threads N             serving threads from 1 to 64 (default: one per core,
                          from 2 to 4)
  --seed N                seed of the price random walk, from 0 to
                          18446744073709551615 (default 1)
  --namespace URI         service namespace (default: the build's setting)
  --access-log FILE       write a line per call to FILE, for tests and
                          debugging (default: none; --log is the same)
)"
#ifdef CC_GATEWAY_TEST_SWITCHES
                                 R"(
Test switches, in this test build of the program only (the installed one
has none); the request log in memory keeps the latest 1000 requests:
  --multi-ref             answer in multi-reference encoding (href/id)
  --nil-items             send every third item as xsi:nil
  --empty                 answer MnGetQuotes with an empty array
  --soap-fault TEXT       answer every call with a SOAP Server fault (500)
  --status CODE           answer every POST with this HTTP status, from 100
                          to 599
  --content-type TYPE     Content-Type of SOAP answers
  --delay MS              wait this many milliseconds before answering, from
                          0 to 86400000 (a day)
  --drop                  send half of each answer, then close the connection
  --basic-auth USER:PASS  require HTTP Basic credentials (401 until given)
  --proxy-auth USER:PASS  act as a proxy that requires credentials (407)

)"
#endif
                                 R"(  --help                  show this text
  --version               show the version

Exit status: 0 stopped by SIGINT or SIGTERM, 1 the server could not start
serving, 2 the command line cannot be used: an unknown option, a value out
of its range, an address that cannot be bound, a log file that cannot be
opened, no cache folder.
)";

namespace {

// Reads every number as an unsigned 64-bit value, the type of the option's limits, and narrows it
// only after the range check. The option's upper limit therefore has to fit Number: 65535 in an
// int for the port, UINT64_MAX only in a std::uint64_t for the seed.
template <typename Number>
Number NumberValue(const NumberOption& option, const std::string& text) {
    const std::optional<std::uint64_t> value =
        base::WholeNumber<std::uint64_t>(text, option.least, option.most);
    if (!value) {
        // The limits come from the option itself, so the message cannot differ from the check:
        // "--port 70000" gives "--port takes a whole number from 0 to 65535, not '70000'". The
        // rejected text is escaped because it may hold control characters.
        throw OptionError(std::string(option.name) + " takes a whole number from " +
                          std::to_string(option.least) + " to " + std::to_string(option.most) +
                          ", not '" + base::EscapeForTerminal(text) + "'");
    }
    return static_cast<Number>(*value);
}

} // namespace

// Flags are compared whole, so "--port=80" is an unknown option. --help and --version have no
// branch here and would end the same way; the caller has to deal with them first.
ServerOptions ParseServerOptions(const std::vector<std::string>& arguments) {
    ServerOptions options;
    // These three are empty in a fresh ServerOptions and get their defaults here, before the loop,
    // so that an option given can replace them.
    options.ecbUrl = EcbSourceOptions::kDefaultUrl;
    options.nbuUrl = NbuSourceOptions::kDefaultBase;
    options.serviceNamespace = product::kServiceNamespace;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& flag = arguments[i];
        // Takes the argument after the flag and moves i onto it, so that the loop's own step
        // passes over it. With "--port 8080 --seed 7", i goes from 0 to 1 here and to 2 in the
        // loop, where "--seed" is read. A branch must call this just once, as a second call would
        // take the next argument too. The value may itself begin with dashes.
        auto value = [&]() -> const std::string& {
            if (i + 1 >= arguments.size()) {
                // The flag needs no escaping: value() is called only in a branch that has matched
                // a known name.
                throw OptionError(flag + " needs a value");
            }
            return arguments[++i];
        };
        if (flag == "--source") {
            options.source = value();
            // The names are matched exactly, so any other spelling stops the start instead of
            // falling back to the default.
            if (options.source != "simulated" && options.source != "ecb") {
                throw OptionError("--source takes simulated or ecb");
            }
        } else if (flag == "--ecb-url") {
            options.ecbUrl = value();
            // The result holds the message when the URL cannot be used and is empty otherwise. The
            // check is made whatever the source, so a bad URL is refused with simulated prices as
            // well.
            if (const auto problem = RatesFetcher::UrlProblem(options.ecbUrl)) {
                throw OptionError(*problem);
            }
        } else if (flag == "--nbu-url") {
            options.nbuUrl = value();
            if (const auto problem = RatesFetcher::UrlProblem(options.nbuUrl)) {
                throw OptionError(*problem);
            }
        } else if (flag == "--cache-dir") {
            options.cacheDir = value();
            // With an empty value refused, an empty cacheDir in the result can only mean that the
            // option was not given.
            if (options.cacheDir.empty()) {
                throw OptionError("--cache-dir needs a folder");
            }
        } else if (flag == "--host") {
            // Taken as it stands; nothing here tests whether it is an address.
            options.host = value();
        } else if (flag == kPortOption.name) {
            options.port = NumberValue<int>(kPortOption, value());
        } else if (flag == kThreadsOption.name) {
            // The range starts at 1, so the field's default of 0, one thread per core, can be had
            // only by leaving the option out.
            options.threads = NumberValue<unsigned>(kThreadsOption, value());
        } else if (flag == kSeedOption.name) {
            options.seed = NumberValue<std::uint64_t>(kSeedOption, value());
        } else if (flag == "--namespace") {
            options.serviceNamespace = value();
        } else if (flag == "--access-log" || flag == "--log") {
            // Both spellings write the same field, so the later of the two counts.
            options.accessLogFile = value();
#ifdef CC_GATEWAY_TEST_SWITCHES
        } else if (flag == "--multi-ref") {
            // This and --nil-items set separate flags of one encoding, so they can be combined.
            options.faults.encoding.multiReference = true;
        } else if (flag == "--nil-items") {
            options.faults.encoding.nilItems = true;
        } else if (flag == "--empty") {
            options.faults.emptyArray = true;
        } else if (flag == "--soap-fault") {
            options.faults.soapFault = value();
        } else if (flag == kStatusOption.name) {
            options.faults.statusCode = NumberValue<int>(kStatusOption, value());
        } else if (flag == "--content-type") {
            options.faults.contentType = value();
        } else if (flag == kDelayOption.name) {
            // Read as 64 bits and then given its unit; the option's limit of 86,400,000 is one day
            // in milliseconds.
            options.faults.delay =
                std::chrono::milliseconds(NumberValue<std::int64_t>(kDelayOption, value()));
        } else if (flag == "--drop") {
            options.faults.dropConnection = true;
        } else if (flag == "--basic-auth") {
            // User and password stay together in one string; neither this branch nor --proxy-auth
            // looks for the colon.
            options.faults.basicAuth = value();
        } else if (flag == "--proxy-auth") {
            options.faults.proxyAuth = value();
#endif
        } else {
            // Unlike the flags matched above, this one can be any text, so it is escaped before it
            // goes into the message.
            throw OptionError("unknown option " + base::EscapeForTerminal(flag));
        }
    }
    // Options are not checked against each other: --ecb-url with the simulated source is accepted.
    return options;
}

} // namespace gateway
