#pragma once

// The converter's one window, TmainFormCurrencyConverter.
//
// It is a frameless QWidget of fixed size whose visible outline is cut from a
// mask picture (WindowShape): the compact shape at creation, the rates shape
// while the rates board is open. Its pictures and labels are windowless
// GraphicControls: a GraphicControlHost paints them over the button-face
// background in stacking order and routes the pointer to them; the edit
// boxes and drop-down lists are real child widgets above them, drawn flat.
// The layout is data (FormDesign); controls keep the names of the design, so
// findChild() reaches each one by name.
//
// Life of the window: the constructor creates the controls and the timer
// Tick; Start() runs the loading step (background, saved selection, price
// service, the quote book's first fill, a first refresh, help mode) and
// FormCreate; showing it runs FormShow, one more refresh. From then on
// every tick, every change of a selector and every conversion runs the
// refresh cycle RefreshDisplay: one request to the quote server, the pair
// rate, the rate sentence with the line of its source under it (from the
// service's X-Rates-Provenance; empty for a service without one), and the
// 28 board rows. Requests are synchronous:
// the window waits for each one.
//
// Failures: a failed request shows the connection message and asks the
// application to end (TerminateRequested); any other error of an event
// handler goes to the default error box and the window goes on.

#include <array>
#include <chrono>
#include <exception>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>

#include <QColor>
#include <QRegion>
#include <QWidget>

#include "layout/BoardRows.h"
#include "rates/RatesBoard.h"
#include "ui/GraphicControlHost.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class QTimer;

namespace help {
class AgentCharacter;
class ScriptPause;
struct TimerHooks;
} // namespace help
namespace quotes {
class PriceServiceProxy;
}
namespace rates {
class QuoteBook;
}

namespace ui {

class HistoryChart;
class LabelControl;
class PictureControl;

class TmainFormCurrencyConverter : public QWidget {
    Q_OBJECT

public:
    // The refresh period of Tick.
    static constexpr int kTickInterval = 5000;
    // How long a picture button waits before it changes its picture.
    static constexpr int kButtonPauseMs = 10;

    // True when x and y lie strictly inside the rectangle from left, top to
    // right, bottom: its edge rows and columns are outside.
    static bool PointInArea(QPoint pos, int left, int top, int right, int bottom);

    explicit TmainFormCurrencyConverter(QWidget* parent = nullptr);
    ~TmainFormCurrencyConverter() override;

    // The loading step and FormCreate. Returns false after the start-up
    // failure: the connection message has been shown and dismissed, and the
    // window must never be shown. Errors of the background step escape.
    bool Start(const QString& firstArgument);
    // Starts decoding the background on another thread, to overlap Qt's own
    // start; the loading step takes the picture, or raises its error, where
    // it always has. Called before QApplication exists, on its thread.
    static void PrefetchBackground();
    // Called while a request of the start-up waits on the network (before
    // the window has shown), with the time it has waited, ticks held: the
    // place to show that it starts.
    void SetStartupWait(std::function<void(std::chrono::milliseconds waited)> wait);

    void ApplyCompactShape();
    void ApplyRatesShape();

    // The operations of the picture buttons. Errors reach the caller, whose
    // handler shows them in the default error box.
    void ConvertAmount();
    void SwapCurrencies();

    // Makes the pauses of the help script; a local event loop that excludes
    // user input by default. Tests give pauses that do not wait.
    using ScriptPauseFactory =
        std::function<std::unique_ptr<help::ScriptPause>(const help::TimerHooks&)>;
    void SetScriptPauseFactory(ScriptPauseFactory factory);

    bool HelpMode() const { return m_helpMode; }
    double PairRate() const { return m_pairRate; }
    // A terminate request has been made: the event loop ends when it next
    // fetches an event, and nothing else ends at once.
    bool TerminateRequested() const { return m_terminateRequested; }

    // The pictures and labels in stacking order, bottom first.
    const GraphicControlHost& GraphicControls() const { return m_graphics; }

Q_SIGNALS:
    // The terminate request: the application ends its event loops, which
    // stop once the running handler has returned to them.
    void terminateRequest();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Help requests reach the application object only through here.
    class ApplicationEvents;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // One row of the rates board.
    struct BoardCells {
        LabelControl* pair = nullptr;
        LabelControl* bid = nullptr;
        LabelControl* ask = nullptr;
        LabelControl* change = nullptr;
    };

    // Keeps Tick from refreshing while a request is under way elsewhere on
    // the stack (a login prompt) or the help script pauses; a tick that falls
    // due meanwhile runs once afterwards.
    class TickHold {
    public:
        explicit TickHold(TmainFormCurrencyConverter& form);
        ~TickHold();
        TickHold(const TickHold&) = delete;
        TickHold& operator=(const TickHold&) = delete;

    private:
        TmainFormCurrencyConverter& m_form;
    };

    void BindControls();
    void BindHandlers();
    void BindShortcuts();
    void DescribeForAccessibility();

    // The actions of the picture buttons and arrows, for the keyboard and
    // assistive technology: what a click on each does.
    void PressSwap();
    void PressConvert();
    void PressCloser();
    void PressRightArrow();
    void PressLeftArrow();
    // Opens or closes the rates board: its shape, and the arrow of the
    // other move.
    void ShowRatesBoard(bool shown);
    // The chart of the selected pair's history, made when it first opens.
    void OpenHistoryChart();
    // A new pair while the chart is open is a new chart.
    void FollowInHistoryChart();
    void ApplyBoardShape(bool shown);
    void OfferBoardArrow(bool shown);
    void LoadingStep();
    void CreatePriceService();
    void RestoreSelection();
    void FormCreate();
    void FormShow();
    void QueueTick();
    void TickTimer();

    void RefreshDisplay();
    // The line under the rate sentence: where the rate of the pair comes
    // from, as the service said with the current snapshot.
    void WriteRateSource(const QString& pairCode);
    void WriteBoard();
    void RequestTerminate();
    void OnFetchFailure(const std::exception& error);

    void comboFromCurrencyChange();
    void comboIntoCurrencyChange();
    // Replaces the typed character by a null character to discard it.
    void ediFromValueKeyPress(QChar& key) const;
    // Whether a typed text (a key's or an input method's) may enter the
    // amount.
    bool TypedTextPasses(const QString& text) const;

    // Pointer handlers, bound to the pictures' signals: press and release
    // get the button, the keys and the position relative to the picture.
    void imaBackGroundMouseMove(Qt::KeyboardModifiers modifiers, QPoint pos);
    void imaBackGroundMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers,
                                QPoint pos);
    void imaBackGroundMouseUp(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPoint pos);
    void imaSwapUpMouseMove(Qt::KeyboardModifiers modifiers, QPoint pos);
    void imaSwapOverMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPoint pos);
    void imaSwapOverMouseUp(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPoint pos);
    void imaSwapOverClick();
    void imaSwapDownMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPoint pos);
    void imaSwapDownMouseUp(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPoint pos);
    void imaConvertUpMouseMove(Qt::KeyboardModifiers modifiers, QPoint pos);
    void imaConvertUpMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPoint pos);
    void imaConvertUpMouseUp(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPoint pos);
    void imaConvertOverMouseMove(Qt::KeyboardModifiers modifiers, QPoint pos);
    void imaConvertOverMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers,
                                 QPoint pos);
    void imaConvertOverMouseUp(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPoint pos);
    void imaConvertDownMouseMove(Qt::KeyboardModifiers modifiers, QPoint pos);
    void imaConvertDownMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers,
                                 QPoint pos);
    void imaConvertDownMouseUp(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPoint pos);
    void imaCloserMouseMove(Qt::KeyboardModifiers modifiers, QPoint pos);
    void imaCloserOverClick();
    void imaRightMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPoint pos);
    void imaRightMouseUp(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPoint pos);
    void imaLeftMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPoint pos);
    void imaLeftMouseUp(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPoint pos);

    // A press on the convert button released: idle again, then convert.
    void ConvertButtonReleased();
    // Shows one picture of a button's set and hides the others.
    static void ShowOnly(PictureControl* shown, std::initializer_list<PictureControl*> hidden);
    void ResetPictureButtons();
    // Moves the window with the pointer until the left button is released.
    void DragWindow(QPoint globalPos);
    void RunHelpAssistant(bool credits);
    // The application's help event, a help request sent to the
    // application object itself.
    void ApplicationEventsHelp();

    // Runs an event handler's body; its errors go to the default error box.
    template <class Body>
    void Handle(Body&& body);

    GraphicControlHost m_graphics;

    // Controls, named as in the design.
    PictureControl* imaBackGround = nullptr;
    PictureControl* imaSwapUp = nullptr;
    PictureControl* imaSwapOver = nullptr;
    PictureControl* imaSwapDown = nullptr;
    PictureControl* imaConvertUp = nullptr;
    PictureControl* imaConvertOver = nullptr;
    PictureControl* imaConvertDown = nullptr;
    PictureControl* imaCloser = nullptr;
    PictureControl* imaCloserOver = nullptr;
    PictureControl* imaMask = nullptr;
    PictureControl* imaMaskWithRates = nullptr;
    PictureControl* imaRight = nullptr;
    PictureControl* imaLeft = nullptr;
    LabelControl* labRate = nullptr;
    LabelControl* labRateSource = nullptr;
    // Its colour in the design, for prices that need no warning.
    QColor m_rateSourceColor;
    std::array<BoardCells, layout::kBoardRows> m_board{};
    QLineEdit* ediFromValue = nullptr;
    QLineEdit* ediResultValue = nullptr;
    QComboBox* comboFromCurrency = nullptr;
    QComboBox* comboIntoCurrency = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;
    QTimer* Tick = nullptr;
    HistoryChart* m_historyChart = nullptr;

    ScriptPauseFactory m_scriptPause;
    // The character of the last help run, kept until the next one.
    std::shared_ptr<help::AgentCharacter> HelpCharacter;
    std::shared_ptr<quotes::PriceServiceProxy> m_priceService;
    std::unique_ptr<rates::QuoteBook> m_quoteBook;
    double m_pairRate = 0;
    bool m_helpMode = false;
    char m_decimalSeparator = '.';

    // Set once the quote book is filled: no tick touches an empty book.
    bool m_started = false;
    bool m_shownOnce = false;
    std::function<void(std::chrono::milliseconds)> m_startupWait;
    bool m_terminateRequested = false;
    int m_tickHolds = 0;
    bool m_tickDue = false;
    bool m_tickQueued = false;
    // Where the window manager cannot move it, the window follows the
    // pointer itself from this offset until the release.
    std::optional<QPoint> m_dragOffset;

    // The shapes, each built from its mask on first use and reused.
    QRegion CompactRegion;
    QRegion RatesRegion;
    // What the shape being applied gives up: painted transparent meanwhile.
    QRegion m_vacated;
};

} // namespace ui
