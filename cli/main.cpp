// currency-converter-cli: the converter's quotes, rates and conversions for
// scripts and terminal users, on the same core library as the window.

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iostream>
#include <malloc.h>
#include <optional>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

#include "BuildSettings.h"
#include "base/CurlGlobal.h"
#include "base/TerminalText.h"
#include "cli/CommandLine.h"
#include "cli/StatusRequest.h"
#include "numbers/NumberErrors.h"
#include "numbers/NumberText.h"
#include "quotes/CreatePriceService.h"
#include "quotes/HistoryAddress.h"
#include "quotes/HttpTransport.h"
#include "rates/Conversion.h"
#include "rates/PairRate.h"
#include "rates/QuoteBook.h"
#include "rates/RateHistory.h"
#include "rates/RatesBoard.h"

namespace {

using namespace cli::exitcode;

// A failed request, kept apart from number errors so that each gets its exit code.
class RequestFailed : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// An answer whose prices give no number (a NaN or zero bid): the service's
// fault, not the amount's.
class UnpricedAnswer : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The quote server keeps no rate for what was asked: no history at all, or
// none of that pair on that date. The text says which days it keeps.
class NoRateKept : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Standard output could not take the whole output.
class OutputFailed : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

template <class Body>
auto Priced(Body&& body) {
    try {
        return body();
    } catch (const numbers::ArithmeticError& error) {
        throw UnpricedAnswer(error.what());
    }
}

// All of the text, then the close, whose error is the last word on whether it
// arrived (a full disk, a reader gone). SIGPIPE is ignored, so a closed pipe
// shows here as EPIPE.
void WriteOutput(std::string_view text) {
    while (!text.empty()) {
        const ssize_t written = ::write(STDOUT_FILENO, text.data(), text.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0)
            throw OutputFailed(std::strerror(errno));
        text.remove_prefix(static_cast<std::size_t>(written));
    }
    if (::close(STDOUT_FILENO) != 0 && errno != EINTR)
        throw OutputFailed(std::strerror(errno));
}

constexpr char kFallbackSeparator = '.';
// A board row as most are: an instrument, three prices, three tabs and a line break.
constexpr std::size_t kBoardRowBytes = 32;
// The heap is kept rather than mapped and returned block by block: a board
// holds two whole answers and their trees, and would otherwise fault in fresh
// pages for the second one.
constexpr int kHeapMmapThreshold = 32 * 1024 * 1024;
constexpr int kHeapTrimThreshold = 256 * 1024 * 1024;
// The transport's own overall deadline, for the status request too.
constexpr std::chrono::seconds kDeadline{120};
// The longest span the history answers, in calendar days, and a bound on
// its answer: a year of short lines is some 10 KiB.
constexpr int kLongestSpan = 366;
constexpr std::size_t kMaxHistoryBytes = std::size_t{64} * 1024;
constexpr long kHttpOk = 200;
constexpr long kHttpBadRequest = 400;

char LocaleDecimalSeparator() {
    std::setlocale(LC_NUMERIC, "");
    const char* point = std::localeconv()->decimal_point;
    const std::string separator = point != nullptr ? point : "";
    // Nothing else here may depend on the user's numeric locale.
    std::setlocale(LC_NUMERIC, "C");
    if (cli::IsUsableDecimalSeparator(separator)) {
        return separator.front();
    }
    // A separator of several bytes (U+066B, say) cannot stand in a single
    // byte; its first byte alone would misread every number.
    std::cerr << "currency-converter-cli: the locale's decimal separator '"
              << base::EscapeForTerminal(separator) << "' cannot be used; using '"
              << kFallbackSeparator << "'\n";
    return kFallbackSeparator;
}

std::shared_ptr<quotes::mnPricesSoap> MakeService(char decimalSeparator,
                                                  std::optional<std::chrono::seconds> deadline) {
    auto proxy = std::make_shared<quotes::PriceServiceProxy>();
    proxy->SetDecimalSeparatorSource([decimalSeparator] { return decimalSeparator; });
    if (deadline) {
        quotes::TransportSettings transport;
        transport.totalTimeout = *deadline;
        proxy->SetTransportSettings(transport);
    }
    return quotes::CreatePriceService(false, std::string(), proxy);
}

quotes::ArrayOfMnQuote RequestQuotes(quotes::mnPricesSoap& service) {
    try {
        return service.MnGetQuotes(rates::QuoteBook::kQuoteClass);
    } catch (const std::exception& error) {
        throw RequestFailed(error.what());
    }
}

std::string Board(const std::shared_ptr<quotes::mnPricesSoap>& service, char separator) {
    rates::QuoteBook book(service, [](const std::exception&) {});
    try {
        book.FillQuoteBook();
    } catch (const std::exception& error) {
        throw RequestFailed(error.what());
    }
    const quotes::ArrayOfMnQuote& current = *book.CurrentQuotes();
    std::string out;
    out.reserve(current.size() * kBoardRowBytes);
    for (std::size_t i = 0; i < current.size(); ++i) {
        const rates::BoardRow row = Priced(
            [&] { return rates::BuildBoardRow(current, *book.PreviousQuotes(), i, separator); });
        base::AppendForTerminal(out, row.pair);
        out += '\t';
        base::AppendForTerminal(out, row.bid);
        out += '\t';
        base::AppendForTerminal(out, row.ask);
        out += '\t';
        base::AppendForTerminal(out, row.change);
        out += '\n';
    }
    return out;
}

double PairRate(quotes::mnPricesSoap& service, const cli::CommandLine& commandLine) {
    const quotes::ArrayOfMnQuote quotes = RequestQuotes(service);
    const double rate =
        Priced([&] { return rates::GetPairRate(quotes, commandLine.from + commandLine.to); });
    // A NaN bid passes through the arithmetic without an error.
    if (!std::isfinite(rate))
        throw UnpricedAnswer(
            numbers::ArithmeticError(numbers::ArithmeticError::Kind::InvalidOperation).what());
    return rate;
}

std::string FirstLine(const std::string& text) {
    return text.substr(0, text.find_first_of("\r\n"));
}

// The pair's days in the quote server's history among the last `span`
// calendar days, oldest first.
std::vector<rates::HistoryDay> RequestHistory(const cli::CommandLine& commandLine, int span) {
    std::string url;
    quotes::HttpAnswer answer;
    try {
        url =
            quotes::HistoryUrl(quotes::DefaultEndpoint(), commandLine.from + commandLine.to, span);
        quotes::HttpTransport transport;
        transport.SetEndpoint(url);
        quotes::TransportSettings settings;
        settings.maxResponseSize = kMaxHistoryBytes;
        if (commandLine.deadline)
            settings.totalTimeout = *commandLine.deadline;
        transport.SetSettings(settings);
        answer = transport.Get();
        url = transport.endpoint().shownUrl;
    } catch (const std::exception& error) {
        throw RequestFailed(error.what());
    }
    const std::string type = answer.contentType.substr(0, answer.contentType.find(';'));
    if (answer.status == kHttpBadRequest)
        throw RequestFailed(url + " refused the request: " + FirstLine(answer.body));
    // Any other server, or a page in place of the lines: no history there.
    if (answer.status != kHttpOk || type.find("html") != std::string::npos ||
        type.find("xml") != std::string::npos)
        throw NoRateKept("the quote service keeps no history (" + url + " answered HTTP " +
                         std::to_string(answer.status) + ")");
    try {
        return rates::ParseHistory(answer.body, static_cast<std::size_t>(kLongestSpan));
    } catch (const rates::HistoryFormatError& error) {
        throw RequestFailed(url + " answered a history that cannot be read: " + error.what());
    }
}

std::string History(const cli::CommandLine& commandLine, char separator) {
    std::string out;
    for (const rates::HistoryDay& day : RequestHistory(commandLine, commandLine.days)) {
        out += rates::DateText(day.date);
        out += '\t';
        out += numbers::NumberToText(day.rate, separator);
        out += '\n';
    }
    return out;
}

// The rate of the date asked: that day's, or that of the last publication
// day before it, which is named on stderr.
double RateOfDate(const cli::CommandLine& commandLine) {
    const std::chrono::sys_days date = *commandLine.date;
    const std::chrono::sys_days today =
        std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now());
    const std::vector<rates::HistoryDay> days = RequestHistory(commandLine, kLongestSpan);
    const std::string pair = commandLine.from + "/" + commandLine.to;
    if (days.empty())
        throw NoRateKept("the quote service keeps no history of " + pair);
    const std::string kept = "it keeps the days from " + rates::DateText(days.front().date) +
                             " to " + rates::DateText(days.back().date);
    if (date < days.front().date || date > today)
        throw NoRateKept("no rate of " + pair + " on " + rates::DateText(date) + ": " + kept);
    auto found = std::upper_bound(
        days.begin(), days.end(), date,
        [](std::chrono::sys_days asked, const rates::HistoryDay& day) { return asked < day.date; });
    --found;
    if (found->date != date)
        std::cerr << "currency-converter-cli: no rates were published on " << rates::DateText(date)
                  << "; converting at those of " << rates::DateText(found->date) << '\n';
    return found->rate;
}

// The whole output, built before any of it is written.
std::string Run(const cli::CommandLine& commandLine) {
    if (commandLine.command == cli::Command::Help)
        return cli::kUsageText;
    if (commandLine.command == cli::Command::Version)
        return std::string("currency-converter-cli ") + product::kVersion + '\n';
    if (commandLine.command == cli::Command::Status) {
        try {
            std::string lines;
            for (const std::string& line : cli::StatusLines(cli::RequestStatus(
                     quotes::DefaultEndpoint(), commandLine.deadline.value_or(kDeadline)))) {
                lines += base::EscapeForTerminal(line) + '\n';
            }
            return lines;
        } catch (const cli::StatusError& error) {
            throw RequestFailed(error.what());
        }
    }
    const char separator =
        commandLine.decimalSeparator ? *commandLine.decimalSeparator : LocaleDecimalSeparator();
    if (commandLine.command == cli::Command::History)
        return History(commandLine, separator);
    if (commandLine.command == cli::Command::Convert && commandLine.date)
        return rates::ConvertedAmountText(commandLine.amount, RateOfDate(commandLine), separator) +
               '\n';
    std::shared_ptr<quotes::mnPricesSoap> service;
    try {
        service = MakeService(separator, commandLine.deadline);
    } catch (const std::exception& error) {
        throw RequestFailed(error.what());
    }
    switch (commandLine.command) {
    case cli::Command::Board:
        return Board(service, separator);
    case cli::Command::Rate: {
        const double rate = PairRate(*service, commandLine);
        return Priced([&] {
                   return rates::RateSentence(commandLine.from, commandLine.to, rate, separator);
               }) +
               '\n';
    }
    case cli::Command::Convert: {
        const double rate = PairRate(*service, commandLine);
        return rates::ConvertedAmountText(commandLine.amount, rate, separator) + '\n';
    }
    case cli::Command::History:
    case cli::Command::Status:
    case cli::Command::Help:
    case cli::Command::Version:
        break;
    }
    return {};
}

} // namespace

int main(int argc, char** argv) {
    mallopt(M_MMAP_THRESHOLD, kHeapMmapThreshold);
    mallopt(M_TRIM_THRESHOLD, kHeapTrimThreshold);
    std::signal(SIGPIPE, SIG_IGN);
    try {
        const base::CurlGlobal curl;
        const cli::CommandLine commandLine =
            cli::ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
        WriteOutput(Run(commandLine));
        return kExitOk;
    } catch (const cli::UsageError& error) {
        std::cerr << "currency-converter-cli: " << base::EscapeForTerminal(error.what()) << "\n\n"
                  << cli::kUsageText;
        return kExitUsage;
    } catch (const RequestFailed& error) {
        std::cerr << rates::ConnectionMessage() << '\n'
                  << base::EscapeForTerminal(error.what()) << '\n';
        return kExitService;
    } catch (const UnpricedAnswer& error) {
        std::cerr << "currency-converter-cli: the quote service's answer cannot be priced: "
                  << base::EscapeForTerminal(error.what()) << '\n';
        return kExitService;
    } catch (const NoRateKept& error) {
        std::cerr << "currency-converter-cli: " << base::EscapeForTerminal(error.what()) << '\n';
        return kExitService;
    } catch (const OutputFailed& error) {
        std::cerr << "currency-converter-cli: cannot write the output: " << error.what() << '\n';
        return kExitFailure;
    } catch (const numbers::ConversionError& error) {
        std::cerr << base::EscapeForTerminal(error.what()) << '\n';
        return kExitNumber;
    } catch (const numbers::ArithmeticError& error) {
        std::cerr << base::EscapeForTerminal(error.what()) << '\n';
        return kExitNumber;
    } catch (const std::exception& error) {
        std::cerr << "currency-converter-cli: " << base::EscapeForTerminal(error.what()) << '\n';
        return kExitFailure;
    }
}
