#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <vector>

#include <QApplication>

#include "BuildSettings.h"
#include "base/CurlGlobal.h"
#include "ui/PlatformChoice.h"
#include "ui/StartupSplash.h"
#include "ui/uMainCurrencyConverter.h"

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr const char* kUsage = R"(Usage: currency-converter [ARGUMENT]
       currency-converter --help | --version

Opens the Zorvel Currency Converter window: the reference rates of the quote
service and conversions between its currencies. A first argument that contains
"help" in any case (other than exactly --help) starts the window in help
mode, with the help character.

The quote service is CURRENCY_CONVERTER_ENDPOINT when set, else the default
endpoint. CURRENCY_CONVERTER_DATA_DIR overrides the data directory.

  --help      show this text (only as the sole first argument)
  --version   show the version
)";

} // namespace

int main(int argc, char* argv[]) {
    // Before Qt starts a thread: libcurl's global set-up is not thread-safe.
    const base::CurlGlobal curl;
    // Only the first argument counts (the help-mode switch); it is taken
    // before Qt removes the options it knows from the command line.
    const QString firstArgument = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    // Exactly these two answer on standard output without a display; any
    // other first argument keeps the help-mode rule.
    if (argc > 1 && std::strcmp(argv[1], "--version") == 0) {
        std::cout << "currency-converter " << product::kVersion << '\n';
        return EXIT_SUCCESS;
    }
    if (argc > 1 && std::strcmp(argv[1], "--help") == 0) {
        std::cout << kUsage;
        return EXIT_SUCCESS;
    }

    // The X11 bridge in a Wayland session (see PlatformChoice.h). Given as
    // an argument rather than through the environment, so that
    // programs started from the window (the browser) choose for themselves.
    std::vector<char*> arguments(argv, argv + argc);
    char platformOption[] = "-platform";
    char bridge[] = "xcb";
    if (ui::PrefersX11Bridge(std::getenv, argc, argv))
        arguments.insert(arguments.begin() + 1, {platformOption, bridge});
    int argumentCount = static_cast<int>(arguments.size());
    arguments.push_back(nullptr);
    // The machine has a second core while Qt connects to the display and
    // loads its fonts: the background picture decodes there meanwhile.
    ui::TmainFormCurrencyConverter::PrefetchBackground();
    QApplication application(argumentCount, arguments.data());
    // The application title captions the taskbar entry and the message boxes;
    // the window's own caption differs from it in the case of one letter.
    QApplication::setApplicationName(u"Zorvel currency Converter"_s);

    // The start-up's four requests come before anything else is on screen:
    // once one keeps the user waiting on the network (a slow server, a
    // connect that times out), a sign says so until the window or a message
    // box appears. A fast start shows none, however busy the machine.
    std::unique_ptr<ui::StartupSplash> splash;
    ui::TmainFormCurrencyConverter mainFormCurrencyConverter;
    mainFormCurrencyConverter.SetStartupWait([&](std::chrono::milliseconds waited) {
        if (!splash && waited >= ui::StartupSplash::kDelay) {
            splash = std::make_unique<ui::StartupSplash>();
            splash->showNow();
        }
    });
    // Ends every event loop, a modal box's included, once control returns to
    // it; a message box opened after it closes at once. Before the main loop
    // runs, TerminateRequested() is checked instead.
    QObject::connect(&mainFormCurrencyConverter, &ui::TmainFormCurrencyConverter::terminateRequest,
                     &application, [] { QCoreApplication::exit(0); });
    if (!mainFormCurrencyConverter.Start(firstArgument))
        return EXIT_SUCCESS; // the start-up failure, after its message
    if (mainFormCurrencyConverter.TerminateRequested())
        return EXIT_SUCCESS;
    mainFormCurrencyConverter.show();
    if (splash)
        splash->finish();
    if (mainFormCurrencyConverter.TerminateRequested())
        return EXIT_SUCCESS;
    return QApplication::exec();
}
