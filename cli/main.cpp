// currency-converter-cli: the converter's quotes, rates and conversions for
// scripts and terminal users, on the same core library as the window.

#include <chrono>
#include <clocale>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "BuildSettings.h"
#include "cli/CommandLine.h"
#include "cli/StatusRequest.h"
#include "cli/TerminalText.h"
#include "quotes/CreatePriceService.h"
#include "quotes/CurlGlobal.h"
#include "rates/Conversion.h"
#include "rates/NumberErrors.h"
#include "rates/PairRate.h"
#include "rates/QuoteBook.h"
#include "rates/RatesBoard.h"

namespace {

enum ExitCode { kExitOk = 0, kExitUsage = 1, kExitNumber = 2, kExitService = 3, kExitFailure = 4 };

// A failed request, kept apart from number errors so that each gets its exit code.
class RequestFailed : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

constexpr char kFallbackSeparator = '.';
// The transport's own overall deadline, for the status request too.
constexpr std::chrono::seconds kDeadline{120};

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
              << cli::EscapeForTerminal(separator) << "' cannot be used; using '"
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

void PrintBoard(const std::shared_ptr<quotes::mnPricesSoap>& service, char separator) {
    rates::QuoteBook book(service, [](const std::exception&) {});
    try {
        book.FillQuoteBook();
    } catch (const std::exception& error) {
        throw RequestFailed(error.what());
    }
    const quotes::ArrayOfMnQuote& current = *book.CurrentQuotes();
    for (std::size_t i = 0; i < current.size(); ++i) {
        const rates::BoardRow row =
            rates::BuildBoardRow(current, *book.PreviousQuotes(), i, separator);
        std::cout << cli::EscapeForTerminal(row.pair) << '\t' << cli::EscapeForTerminal(row.bid)
                  << '\t' << cli::EscapeForTerminal(row.ask) << '\t'
                  << cli::EscapeForTerminal(row.change) << '\n';
    }
}

int Run(const cli::CommandLine& commandLine) {
    if (commandLine.command == cli::Command::Help) {
        std::cout << cli::kUsageText;
        return kExitOk;
    }
    if (commandLine.command == cli::Command::Version) {
        std::cout << "currency-converter-cli " << settings::kVersion << '\n';
        return kExitOk;
    }
    if (commandLine.command == cli::Command::Status) {
        try {
            std::cout << cli::EscapeForTerminal(cli::RequestStatus(
                             quotes::DefaultEndpoint(), commandLine.deadline.value_or(kDeadline)))
                      << '\n';
        } catch (const cli::StatusError& error) {
            throw RequestFailed(error.what());
        }
        return kExitOk;
    }
    const char separator =
        commandLine.decimalSeparator ? *commandLine.decimalSeparator : LocaleDecimalSeparator();
    std::shared_ptr<quotes::mnPricesSoap> service;
    try {
        service = MakeService(separator, commandLine.deadline);
    } catch (const std::exception& error) {
        throw RequestFailed(error.what());
    }
    switch (commandLine.command) {
    case cli::Command::Board:
        PrintBoard(service, separator);
        break;
    case cli::Command::Rate: {
        const double rate =
            rates::GetPairRate(RequestQuotes(*service), commandLine.from + commandLine.to);
        std::cout << rates::RateSentence(commandLine.from, commandLine.to, rate, separator) << '\n';
        break;
    }
    case cli::Command::Convert: {
        const double rate =
            rates::GetPairRate(RequestQuotes(*service), commandLine.from + commandLine.to);
        std::cout << rates::ConvertedAmountText(commandLine.amount, rate, separator) << '\n';
        break;
    }
    case cli::Command::Status:
    case cli::Command::Help:
    case cli::Command::Version:
        break;
    }
    return kExitOk;
}

} // namespace

int main(int argc, char** argv) {
    try {
        const quotes::CurlGlobal curl;
        const cli::CommandLine commandLine =
            cli::ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
        return Run(commandLine);
    } catch (const cli::UsageError& error) {
        std::cerr << "currency-converter-cli: " << cli::EscapeForTerminal(error.what()) << "\n\n"
                  << cli::kUsageText;
        return kExitUsage;
    } catch (const RequestFailed& error) {
        std::cerr << rates::ConnectionMessage() << '\n'
                  << cli::EscapeForTerminal(error.what()) << '\n';
        return kExitService;
    } catch (const rates::ConversionError& error) {
        std::cerr << cli::EscapeForTerminal(error.what()) << '\n';
        return kExitNumber;
    } catch (const rates::ArithmeticError& error) {
        std::cerr << cli::EscapeForTerminal(error.what()) << '\n';
        return kExitNumber;
    } catch (const std::exception& error) {
        std::cerr << "currency-converter-cli: " << cli::EscapeForTerminal(error.what()) << '\n';
        return kExitFailure;
    }
}
