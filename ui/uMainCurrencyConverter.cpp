#include "ui/uMainCurrencyConverter.h"

#include <algorithm>

#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QHash>
#include <QIcon>
#include <QImageReader>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <QValidator>
#include <QWindow>

#include "BuildSettings.h"
#include "help/AgentCharacter.h"
#include "help/HelpAssistant.h"
#include "help/ScriptPause.h"
#include "quotes/CreatePriceService.h"
#include "quotes/PriceServiceProxy.h"
#include "rates/Conversion.h"
#include "rates/PairRate.h"
#include "rates/QuoteBook.h"
#include "rates/RateSource.h"
#include "settings/HelpModeSwitch.h"
#include "settings/RequestDeadline.h"
#include "settings/SavedSelection.h"
#include "ui/ConnectionCause.h"
#include "ui/DesignFonts.h"
#include "ui/FormAccessibility.h"
#include "ui/FormDesign.h"
#include "ui/FormHelpHost.h"
#include "ui/FormWidgets.h"
#include "ui/GraphicAccessibility.h"
#include "ui/HighDensityPictures.h"
#include "ui/HistoryChart.h"
#include "ui/JpegResource.h"
#include "ui/LabelControl.h"
#include "ui/LoginDialog.h"
#include "ui/MessageBoxes.h"
#include "ui/PictureControl.h"
#include "ui/PictureResources.h"
#include "ui/WindowShape.h"

using namespace Qt::Literals::StringLiterals;

namespace ui {

namespace {

// The keys of the picture buttons and arrows.
constexpr QKeyCombination kSwapKeys = Qt::ALT | Qt::Key_S;
constexpr QKeyCombination kConvertKeys = Qt::ALT | Qt::Key_C;
constexpr QKeyCombination kQuitKeys = Qt::CTRL | Qt::Key_Q;
constexpr QKeyCombination kRatesBoardKeys = Qt::ALT | Qt::Key_R;
constexpr QKeyCombination kHistoryKeys = Qt::ALT | Qt::Key_H;

// The amount stops taking typed characters at this length.
constexpr qsizetype kMaxAmountLength = 14;

// The characters the amount is made of; whatever route text takes into it
// (keys, an input method, a drop, a paste), nothing else enters.
bool IsAmountCharacter(QChar c) {
    return c == u',' || c == u'.' || (c >= u'0' && c <= u'9');
}

// Refuses any edit whose result holds a character outside the amount's
// set; the typed-length rule is the key filter's.
class AmountCharacters final : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int&) const override {
        return std::ranges::all_of(input, IsAmountCharacter) ? Acceptable : Invalid;
    }
};

// The first character of the user's decimal separator; "." where it is
// empty or not a single byte, as numbers are read and written byte-wise.
char LocaleDecimalSeparator() {
    const QString separator = QLocale::system().decimalPoint();
    if (separator.isEmpty() || separator.front().unicode() > 0x7F)
        return '.';
    return static_cast<char>(separator.front().unicode());
}

// The window's icon, read as QIcon(path) reads a Windows icon: one picture
// per size, the deepest of the original ones where sizes repeat. QIcon(path)
// itself would ask the MIME database what a name without a suffix holds,
// which loads the database and its pattern matcher for nothing.
QIcon WindowsIcon(const QString& path) {
    const auto originalDepth = [](const QImage& image) {
        return image.text(u"_q_icoOrigDepth"_s).toInt();
    };
    QList<QImage> best;
    QImageReader reader(path, "ico");
    for (bool more = true; more;) {
        const QImage image = reader.read();
        if (image.isNull())
            break;
        more = reader.jumpToNextImage();
        const auto same = std::ranges::find(best, image.size(), &QImage::size);
        if (same == best.end())
            best.append(image);
        else if (originalDepth(image) > originalDepth(*same))
            *same = image;
    }
    QIcon icon;
    for (const QImage& image : std::as_const(best))
        icon.addPixmap(QPixmap::fromImage(image));
    return icon;
}

QString FromStd(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string ToStd(const QString& text) {
    return text.toStdString();
}

} // namespace

// Reacts to a help request sent to the application object itself (a
// QEvent::WhatsThis whose receiver is the application), never to one
// made inside a window.
class TmainFormCurrencyConverter::ApplicationEvents : public QObject {
public:
    explicit ApplicationEvents(TmainFormCurrencyConverter& form)
        : QObject(&form)
        , m_form(form) {
        qApp->installEventFilter(this);
    }
    ~ApplicationEvents() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == qApp && event->type() == QEvent::WhatsThis) {
            m_form.ApplicationEventsHelp();
            return true;
        }
        return false;
    }

private:
    TmainFormCurrencyConverter& m_form;
};

TmainFormCurrencyConverter::TickHold::TickHold(TmainFormCurrencyConverter& form)
    : m_form(form) {
    ++m_form.m_tickHolds;
}

TmainFormCurrencyConverter::TickHold::~TickHold() {
    if (--m_form.m_tickHolds == 0 && m_form.m_tickDue) {
        m_form.m_tickDue = false;
        // Runs once the code that held it has returned to the event loop.
        m_form.QueueTick();
    }
}

TmainFormCurrencyConverter::TmainFormCurrencyConverter(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowSystemMenuHint)
    , m_graphics(this)
    , m_decimalSeparator(LocaleDecimalSeparator()) {
    InitPictureResources();
    setObjectName(u"mainFormCurrencyConverter"_s);
    setWindowTitle(u"Zorvel Currency Converter"_s);
    setWindowIcon(WindowsIcon(u":/MAINICON"_s));
    setFont(DesignFonts::MsSansSerif(FormDesign::kWindowFontPixels));
    setBackgroundRole(QPalette::Button);
    // The shape is drawn as well as cut: outside it the window is
    // transparent. Wayland compositors take the mask for input only, and
    // some bridge X windows without their X shape; both blend by alpha.
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedSize(FormDesign::kClientSize);
    move(FormDesign::kPosition);
    // Moves over the background reset the picture buttons even with no
    // mouse button held.
    setMouseTracking(true);

    FormAccessibility::Prepare(*this);
    FormWidgets::Create(*this, m_graphics);
    BindControls();
    BindHandlers();
    DescribeForAccessibility();
    new ApplicationEvents(*this);

    // Armed from the start; TickTimer refreshes only once the quote book has
    // been filled, so no tick runs during a failed start-up.
    Tick = new QTimer(this);
    Tick->setObjectName(u"Tick"_s);
    Tick->setInterval(kTickInterval);
    connect(Tick, &QTimer::timeout, this, &TmainFormCurrencyConverter::QueueTick);
    Tick->start();
}

TmainFormCurrencyConverter::~TmainFormCurrencyConverter() = default;

// Looks the controls up by their design names.
void TmainFormCurrencyConverter::BindControls() {
    QHash<QString, GraphicControl*> graphics;
    for (GraphicControl* control : m_graphics.controls())
        graphics.insert(control->objectName(), control);
    const auto picture = [&](const QString& name) {
        return static_cast<PictureControl*>(graphics.value(name));
    };
    const auto label = [&](const QString& name) {
        return static_cast<LabelControl*>(graphics.value(name));
    };
    imaBackGround = picture(u"imaBackGround"_s);
    imaSwapUp = picture(u"imaSwapUp"_s);
    imaSwapOver = picture(u"imaSwapOver"_s);
    imaSwapDown = picture(u"imaSwapDown"_s);
    imaConvertUp = picture(u"imaConvertUp"_s);
    imaConvertOver = picture(u"imaConvertOver"_s);
    imaConvertDown = picture(u"imaConvertDown"_s);
    imaCloser = picture(u"imaCloser"_s);
    imaCloserOver = picture(u"imaCloserOver"_s);
    imaMask = picture(u"imaMask"_s);
    imaMaskWithRates = picture(u"imaMaskWithRates"_s);
    imaRight = picture(u"imaRight"_s);
    imaLeft = picture(u"imaLeft"_s);
    labRate = label(u"labRate"_s);
    labRateSource = label(u"labRateSource"_s);
    m_rateSourceColor = labRateSource->color();
    for (int row = 1; row <= static_cast<int>(m_board.size()); ++row) {
        BoardCells& cells = m_board[static_cast<std::size_t>(row - 1)];
        cells.pair = label(FormDesign::PairCellName(row));
        cells.bid = label(FormDesign::BidCellName(row));
        cells.ask = label(FormDesign::AskCellName(row));
        cells.change = label(FormDesign::ChangeCellName(row));
    }
    ediFromValue = findChild<QLineEdit*>(u"ediFromValue"_s);
    ediResultValue = findChild<QLineEdit*>(u"ediResultValue"_s);
    comboFromCurrency = findChild<QComboBox*>(u"comboFromCurrency"_s);
    comboIntoCurrency = findChild<QComboBox*>(u"comboIntoCurrency"_s);
    Button1 = findChild<QPushButton*>(u"Button1"_s);
    Button2 = findChild<QPushButton*>(u"Button2"_s);
}

void TmainFormCurrencyConverter::BindHandlers() {
    using Form = TmainFormCurrencyConverter;
    using Control = GraphicControl;
    connect(imaBackGround, &Control::mouseMove, this, &Form::imaBackGroundMouseMove);
    connect(imaBackGround, &Control::mouseDown, this, &Form::imaBackGroundMouseDown);
    connect(imaBackGround, &Control::mouseUp, this, &Form::imaBackGroundMouseUp);
    connect(imaSwapUp, &Control::mouseMove, this, &Form::imaSwapUpMouseMove);
    connect(imaSwapOver, &Control::mouseDown, this, &Form::imaSwapOverMouseDown);
    connect(imaSwapOver, &Control::mouseUp, this, &Form::imaSwapOverMouseUp);
    connect(imaSwapOver, &Control::clicked, this, &Form::imaSwapOverClick);
    connect(imaSwapDown, &Control::mouseDown, this, &Form::imaSwapDownMouseDown);
    connect(imaSwapDown, &Control::mouseUp, this, &Form::imaSwapDownMouseUp);
    connect(imaConvertUp, &Control::mouseMove, this, &Form::imaConvertUpMouseMove);
    connect(imaConvertUp, &Control::mouseDown, this, &Form::imaConvertUpMouseDown);
    connect(imaConvertUp, &Control::mouseUp, this, &Form::imaConvertUpMouseUp);
    connect(imaConvertOver, &Control::mouseMove, this, &Form::imaConvertOverMouseMove);
    connect(imaConvertOver, &Control::mouseDown, this, &Form::imaConvertOverMouseDown);
    connect(imaConvertOver, &Control::mouseUp, this, &Form::imaConvertOverMouseUp);
    connect(imaConvertDown, &Control::mouseMove, this, &Form::imaConvertDownMouseMove);
    connect(imaConvertDown, &Control::mouseDown, this, &Form::imaConvertDownMouseDown);
    connect(imaConvertDown, &Control::mouseUp, this, &Form::imaConvertDownMouseUp);
    connect(imaCloser, &Control::mouseMove, this, &Form::imaCloserMouseMove);
    connect(imaCloserOver, &Control::clicked, this, &Form::imaCloserOverClick);
    connect(imaRight, &GraphicControl::mouseDown, this, &Form::imaRightMouseDown);
    connect(imaRight, &GraphicControl::mouseUp, this, &Form::imaRightMouseUp);
    connect(imaLeft, &GraphicControl::mouseDown, this, &Form::imaLeftMouseDown);
    connect(imaLeft, &GraphicControl::mouseUp, this, &Form::imaLeftMouseUp);
    // The rate sentence is a label: it takes the pointer over its own
    // rectangle, so its click is its own and never the background's.
    connect(labRate, &Control::clicked, this, &Form::OpenHistoryChart);
    // activated: the user's picks only, by pointer, keys or wheel; setting
    // an index from the program does not run the handlers.
    connect(comboFromCurrency, &QComboBox::activated, this,
            [this] { Handle([this] { comboFromCurrencyChange(); }); });
    connect(comboIntoCurrency, &QComboBox::activated, this,
            [this] { Handle([this] { comboIntoCurrencyChange(); }); });
    ediFromValue->installEventFilter(this);
    ediFromValue->setValidator(new AmountCharacters(ediFromValue));
    connect(ediFromValue, &QLineEdit::returnPressed, this, &Form::PressConvert);
    BindShortcuts();
}

// Every action of the pointer has a key; the accessible descriptions name
// them.
void TmainFormCurrencyConverter::BindShortcuts() {
    using Form = TmainFormCurrencyConverter;
    const auto bind = [this](const QKeySequence& keys, auto action) {
        auto* shortcut = new QShortcut(keys, this);
        connect(shortcut, &QShortcut::activated, this, action);
    };
    bind(kSwapKeys, &Form::PressSwap);
    bind(kConvertKeys, &Form::PressConvert);
    bind(kQuitKeys, &Form::PressCloser);
    bind(kRatesBoardKeys, [this] { ShowRatesBoard(imaRight->isVisible()); });
    bind(kHistoryKeys, &Form::OpenHistoryChart);
    // The help character, in help mode.
    bind(QKeySequence(Qt::Key_F1), [this] { Handle([this] { RunHelpAssistant(false); }); });
}

// The actions are those of the keyboard.
void TmainFormCurrencyConverter::DescribeForAccessibility() {
    QList<QList<GraphicControl*>> rows;
    for (const BoardCells& cells : m_board)
        rows.append({cells.pair, cells.bid, cells.ask, cells.change});
    const auto keys = [](QKeyCombination combination) {
        return QKeySequence(combination).toString(QKeySequence::NativeText);
    };
    const QString returnKey = QKeySequence(Qt::Key_Return).toString(QKeySequence::NativeText);
    const auto label = [this](const QString& name) { return findChild<LabelControl*>(name); };
    FormAccessibility::Describe(
        *this, m_graphics, rows,
        {{imaSwapUp, u"Swap"_s, keys(kSwapKeys), [this] { PressSwap(); }},
         {imaConvertUp, u"Convert"_s,
          keys(kConvertKeys) + u", or "_s + returnKey + u" in the amount"_s,
          [this] { PressConvert(); }},
         {imaCloser, u"Quit"_s, keys(kQuitKeys), [this] { PressCloser(); }},
         {imaRight, u"Show rates"_s, keys(kRatesBoardKeys), [this] { PressRightArrow(); }},
         {imaLeft, u"Hide rates"_s, keys(kRatesBoardKeys), [this] { PressLeftArrow(); }}},
        {{label(u"Label2"_s), comboFromCurrency, {}},
         {label(u"Label3"_s), comboIntoCurrency, {}},
         {label(u"Label5"_s), ediFromValue, returnKey + u" converts"_s},
         {label(u"Label4"_s), ediResultValue, {}}});
    labRate->setAccessibleDescription(u"History: "_s + keys(kHistoryKeys));
    // Out of the tree until it has something to say.
    GraphicAccessibility::SetExposed(*labRateSource, QAccessible::NoRole);
}

void TmainFormCurrencyConverter::PressSwap() {
    ShowOnly(imaSwapUp, {imaSwapOver, imaSwapDown});
    Handle([this] { SwapCurrencies(); });
}

void TmainFormCurrencyConverter::PressConvert() {
    ShowOnly(imaConvertUp, {imaConvertOver, imaConvertDown});
    Handle([this] { ConvertAmount(); });
}

void TmainFormCurrencyConverter::PressCloser() {
    RequestTerminate();
}

void TmainFormCurrencyConverter::PressRightArrow() {
    ShowRatesBoard(true);
}

void TmainFormCurrencyConverter::PressLeftArrow() {
    ShowRatesBoard(false);
}

void TmainFormCurrencyConverter::ShowRatesBoard(bool shown) {
    ApplyBoardShape(shown);
    OfferBoardArrow(shown);
}

void TmainFormCurrencyConverter::OpenHistoryChart() {
    if (!m_started || m_terminateRequested)
        return;
    if (!m_historyChart) {
        quotes::TransportSettings transport;
        transport.totalTimeout = settings::RequestDeadline::Restore();
        m_historyChart = new HistoryChart(m_priceService->endpoint().url, transport, this);
    }
    m_historyChart->SetDecimalSeparator(m_decimalSeparator);
    m_historyChart->Open(comboFromCurrency->currentText(), comboIntoCurrency->currentText());
}

void TmainFormCurrencyConverter::FollowInHistoryChart() {
    if (m_historyChart)
        m_historyChart->Follow(comboFromCurrency->currentText(), comboIntoCurrency->currentText());
}

void TmainFormCurrencyConverter::ApplyBoardShape(bool shown) {
    if (shown)
        ApplyRatesShape();
    else
        ApplyCompactShape();
}

// The arrow of the other move: the right one opens the board, the left one
// closes it.
void TmainFormCurrencyConverter::OfferBoardArrow(bool shown) {
    imaRight->setVisible(!shown);
    imaLeft->setVisible(shown);
}

template <class Body>
void TmainFormCurrencyConverter::Handle(Body&& body) {
    try {
        body();
    } catch (const std::exception& error) {
        MessageBoxes::ShowErrorBox(QString::fromUtf8(error.what()));
    }
}

bool TmainFormCurrencyConverter::Start(const QString& firstArgument) {
    LoadingStep();
    if (!m_started)
        return false;
    m_helpMode = settings::HelpModeFromArgument(firstArgument);
    FormCreate();
    return true;
}

void TmainFormCurrencyConverter::SetStartupWait(
    std::function<void(std::chrono::milliseconds waited)> wait) {
    m_startupWait = std::move(wait);
}

void TmainFormCurrencyConverter::PrefetchBackground() {
    InitPictureResources();
    PrefetchJpegResource(u"SPLASH"_s);
}

// The start-up sequence, up to the help-mode switch.
void TmainFormCurrencyConverter::LoadingStep() {
    imaBackGround->setPicture(LoadJpegResource(u"SPLASH"_s));
    imaBackGround->setHighDensityLoader(HighDensityPictures::JpegLoader(u"SPLASH"_s));
    RestoreSelection();
    try {
        CreatePriceService();
        m_quoteBook->FillQuoteBook();
    } catch (const std::exception& error) {
        // Nothing of the start-up runs after this, the window is never shown
        // and the empty quote book is never refreshed.
        MessageBoxes::ShowConnectionMessage(ConnectionCause(error));
        return;
    }
    m_started = true;
    // Unlike a failed fill of the quote book, an error of this first cycle (a
    // zero bid for the restored pair) does not abandon the window: it is
    // shown like any handler's error, and the next cycle may well succeed.
    Handle([this] { RefreshDisplay(); });
}

void TmainFormCurrencyConverter::CreatePriceService() {
    auto proxy = std::make_shared<quotes::PriceServiceProxy>();
    proxy->SetDecimalSeparatorSource([this] { return m_decimalSeparator; });
    proxy->SetCredentialPrompt([this](const quotes::AuthChallenge& challenge) {
        // The request waits under the prompt's own event loop: no tick may
        // start another one meanwhile.
        const TickHold hold(*this);
        return AskForCredentials(challenge, isVisible() ? this : nullptr);
    });
    proxy->SetWaitHook([this](std::chrono::milliseconds waited) {
        if (m_shownOnce || !m_startupWait)
            return;
        // Showing something runs the event loop; no tick may start a request.
        const TickHold hold(*this);
        m_startupWait(waited);
    });
    quotes::TransportSettings transport;
    transport.totalTimeout = settings::RequestDeadline::Restore();
    proxy->SetTransportSettings(transport);
    quotes::CreatePriceService(false, {}, proxy);
    m_priceService = proxy;
    m_quoteBook = std::make_unique<rates::QuoteBook>(
        proxy, [this](const std::exception& error) { OnFetchFailure(error); },
        [proxy] { return proxy->lastRatesProvenance(); });
}

void TmainFormCurrencyConverter::RestoreSelection() {
    const settings::SavedSelection::Selection selection = settings::SavedSelection::Restore();
    // An index outside the list leaves the selector empty.
    const auto select = [](QComboBox* combo, int index) {
        combo->setCurrentIndex(index >= 0 && index < combo->count() ? index : -1);
    };
    select(comboFromCurrency, selection.from);
    select(comboIntoCurrency, selection.to);
}

void TmainFormCurrencyConverter::FormCreate() {
    ApplyCompactShape();
}

void TmainFormCurrencyConverter::FormShow() {
    Handle([this] { RefreshDisplay(); });
}

// Queued, not run from the timer's signal: Qt fires no timer again while
// that timer's own slot runs, so a box opened by a tick would otherwise stop
// every later tick until it is closed. Ticks go on while any modal box is
// open. At most one tick waits in the queue: ticks that fall due while the
// thread is busy are not stacked up.
void TmainFormCurrencyConverter::QueueTick() {
    if (m_tickQueued)
        return;
    m_tickQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_tickQueued = false;
            TickTimer();
        },
        Qt::QueuedConnection);
}

void TmainFormCurrencyConverter::TickTimer() {
    if (!m_started || m_terminateRequested)
        return;
    if (m_tickHolds > 0) {
        m_tickDue = true;
        return;
    }
    Handle([this] { RefreshDisplay(); });
}

void TmainFormCurrencyConverter::RefreshDisplay() {
    m_quoteBook->FetchQuotes();
    const QString from = comboFromCurrency->currentText();
    const QString into = comboIntoCurrency->currentText();
    m_pairRate = rates::GetPairRate(*m_quoteBook->CurrentQuotes(), ToStd(from + into));
    labRate->setText(
        FromStd(rates::RateSentence(ToStd(from), ToStd(into), m_pairRate, m_decimalSeparator)));
    WriteRateSource(from + into);
    WriteBoard();
}

void TmainFormCurrencyConverter::WriteRateSource(const QString& pairCode) {
    const rates::RateSourceLine line = rates::DescribeRateSource(
        *m_quoteBook->CurrentQuotes(), m_quoteBook->CurrentProvenance(), ToStd(pairCode));
    const QColor color =
        line.warning ? QColor(FormDesign::kRateSourceWarningColor) : m_rateSourceColor;
    if (labRateSource->color() != color)
        labRateSource->setColor(color);
    const QString text = FromStd(line.text);
    // Renamed while in the tree, so that the change is announced; joining
    // the tree once it has its text, leaving it before it loses it.
    if (text.isEmpty())
        GraphicAccessibility::SetExposed(*labRateSource, QAccessible::NoRole);
    labRateSource->setText(text);
    if (!text.isEmpty())
        GraphicAccessibility::SetExposed(*labRateSource, QAccessible::StaticText);
    // A line cut short at the convert button shows whole under the pointer.
    labRateSource->setToolTip(labRateSource->isElided() ? text : QString());
}

// Rows match the snapshots by position. A row's change that cannot be
// computed (a NaN bid) ends the cycle there: that cell and the rows below
// keep the texts of the last cycle.
void TmainFormCurrencyConverter::WriteBoard() {
    // Held here so that a snapshot cannot go while its rows are written.
    const quotes::QuoteSnapshot current = m_quoteBook->CurrentQuotes();
    const quotes::QuoteSnapshot previous = m_quoteBook->PreviousQuotes();
    for (std::size_t i = 0; i < m_board.size(); ++i) {
        const BoardCells& cells = m_board[i];
        const rates::BoardRow row = rates::BoardQuoteCells(*current, i, m_decimalSeparator);
        cells.pair->setText(FromStd(row.pair));
        cells.bid->setText(FromStd(row.bid));
        cells.ask->setText(FromStd(row.ask));
        cells.change->setText(
            FromStd(rates::BoardChangeCell(*current, *previous, i, m_decimalSeparator)));
    }
}

void TmainFormCurrencyConverter::OnFetchFailure(const std::exception& error) {
    // With a terminate request pending, a further message would be taken
    // away at once: the user sees the first one only.
    if (!m_terminateRequested)
        MessageBoxes::ShowConnectionMessage(ConnectionCause(error));
    RequestTerminate();
}

void TmainFormCurrencyConverter::RequestTerminate() {
    m_terminateRequested = true;
    Q_EMIT terminateRequest();
}

void TmainFormCurrencyConverter::ConvertAmount() {
    RefreshDisplay();
    ediResultValue->setText(FromStd(
        rates::ConvertedAmountText(ToStd(ediFromValue->text()), m_pairRate, m_decimalSeparator)));
}

void TmainFormCurrencyConverter::SwapCurrencies() {
    const int from = comboFromCurrency->currentIndex();
    const int into = comboIntoCurrency->currentIndex();
    comboFromCurrency->setCurrentIndex(into);
    comboIntoCurrency->setCurrentIndex(from);
    comboFromCurrencyChange();
    comboIntoCurrencyChange();
    ConvertAmount();
}

void TmainFormCurrencyConverter::comboFromCurrencyChange() {
    settings::SavedSelection::SaveFrom(comboFromCurrency->currentIndex());
    FollowInHistoryChart();
    RefreshDisplay();
}

void TmainFormCurrencyConverter::comboIntoCurrencyChange() {
    settings::SavedSelection::SaveTo(comboIntoCurrency->currentIndex());
    FollowInHistoryChart();
    RefreshDisplay();
}

void TmainFormCurrencyConverter::ediFromValueKeyPress(QChar& key) const {
    const bool candidate = key == QChar(u'\b') || IsAmountCharacter(key);
    if (!candidate || ediFromValue->text().size() >= kMaxAmountLength)
        key = QChar();
}

void TmainFormCurrencyConverter::ApplyCompactShape() {
    if (CompactRegion.isEmpty())
        CompactRegion = WindowShape::RegionFromMask(imaMask->picture());
    // The board's pixels would stay in the backing store, and show where
    // the window system does not cut the window (Wayland): they are cleared
    // to transparent while the wider shape still lets them be painted.
    m_vacated = mask().subtracted(CompactRegion);
    if (!m_vacated.isEmpty() && isVisible())
        repaint(m_vacated);
    m_vacated = QRegion();
    const QRegion before = mask();
    setMask(CompactRegion);
    GraphicAccessibility::AnnounceShapeChange(*this, before, CompactRegion);
}

void TmainFormCurrencyConverter::ApplyRatesShape() {
    if (RatesRegion.isEmpty())
        RatesRegion = WindowShape::RegionFromMask(imaMaskWithRates->picture());
    const QRegion before = mask();
    setMask(RatesRegion);
    GraphicAccessibility::AnnounceShapeChange(*this, before, RatesRegion);
    // Repaints of the board were dropped while it lay outside the shape, and
    // the backing store would show its texts of the first showing.
    if (!CompactRegion.isEmpty())
        update(RatesRegion.subtracted(CompactRegion));
    else
        update();
}

bool TmainFormCurrencyConverter::event(QEvent* event) {
    switch (event->type()) {
    case QEvent::ToolTip:
        if (!m_graphics.toolTip(*static_cast<QHelpEvent*>(event)))
            event->ignore();
        return true;
    case QEvent::LocaleChange:
        m_decimalSeparator = LocaleDecimalSeparator();
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

// The amount's key filter sees typed characters only: keys that type
// nothing (arrows, Delete), the focus keys and Return, which converts,
// pass untouched.
bool TmainFormCurrencyConverter::eventFilter(QObject* watched, QEvent* event) {
    if (watched != ediFromValue)
        return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::InputMethod) {
        // A committed text is typed text: it enters whole or not at all.
        auto* input = static_cast<QInputMethodEvent*>(event);
        if (!TypedTextPasses(input->commitString()))
            input->setCommitString(QString());
        return false;
    }
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto* keyEvent = static_cast<const QKeyEvent*>(event);
    const int key = keyEvent->key();
    if (keyEvent->text().isEmpty() || key == Qt::Key_Tab || key == Qt::Key_Backtab ||
        key == Qt::Key_Delete || key == Qt::Key_Return || key == Qt::Key_Enter)
        return false;
    return !TypedTextPasses(keyEvent->text());
}

// One UTF-16 unit goes through the key filter; a longer text (a character
// outside the BMP, a compose sequence, an input method's commit) passes
// only when each of its characters is an amount character and all of them
// fit below the limit.
bool TmainFormCurrencyConverter::TypedTextPasses(const QString& text) const {
    if (text.isEmpty())
        return true;
    if (text.size() == 1) {
        QChar typed = text.front();
        ediFromValueKeyPress(typed);
        return !typed.isNull();
    }
    return std::ranges::all_of(text, IsAmountCharacter) &&
           ediFromValue->text().size() + text.size() <= kMaxAmountLength;
}

void TmainFormCurrencyConverter::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    // What lies outside the shape is never seen: the first paint of the
    // compact window would otherwise lay out and draw the whole board. It
    // is left transparent (the backing store clears what is repainted).
    const QRegion shape = mask();
    QRegion inside = shape.isEmpty() ? event->region() : event->region().intersected(shape);
    if (!m_vacated.isEmpty()) {
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.setClipRegion(inside.intersected(m_vacated));
        painter.fillRect(rect(), Qt::transparent);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        inside -= m_vacated;
    }
    painter.setClipRegion(inside);
    painter.fillRect(rect(), palette().brush(backgroundRole()));
    m_graphics.paint(painter, inside);
}

// Runs before the window is mapped, so its refresh is done before the
// window appears.
void TmainFormCurrencyConverter::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!m_shownOnce && m_started) {
        m_shownOnce = true;
        FormShow();
    }
}

void TmainFormCurrencyConverter::closeEvent(QCloseEvent* event) {
    RequestTerminate();
    QWidget::closeEvent(event);
}

void TmainFormCurrencyConverter::mousePressEvent(QMouseEvent* event) {
    m_graphics.mousePress(*event);
}

void TmainFormCurrencyConverter::mouseDoubleClickEvent(QMouseEvent* event) {
    m_graphics.mouseDoubleClick(*event);
}

void TmainFormCurrencyConverter::mouseMoveEvent(QMouseEvent* event) {
    // No control sees the pointer while the window is being moved.
    if (m_dragOffset) {
        move(event->globalPosition().toPoint() - *m_dragOffset);
        return;
    }
    m_graphics.mouseMove(*event);
}

void TmainFormCurrencyConverter::mouseReleaseEvent(QMouseEvent* event) {
    if (m_dragOffset) {
        if (event->button() == Qt::LeftButton) {
            m_dragOffset.reset();
            releaseMouse();
        }
        return;
    }
    m_graphics.mouseRelease(*event);
}

bool TmainFormCurrencyConverter::PointInArea(QPoint pos, int left, int top, int right, int bottom) {
    return left < pos.x() && pos.x() < right && top < pos.y() && pos.y() < bottom;
}

namespace {

// The area of a hidden push button, from its current bounds.
bool InButtonArea(QPoint pos, const QPushButton* button) {
    const QRect r = button->geometry();
    return TmainFormCurrencyConverter::PointInArea(pos, r.left(), r.top(), r.left() + r.width(),
                                                   r.top() + r.height());
}

void ButtonPause() {
    QThread::msleep(TmainFormCurrencyConverter::kButtonPauseMs);
}

} // namespace

void TmainFormCurrencyConverter::ShowOnly(PictureControl* shown,
                                          std::initializer_list<PictureControl*> hidden) {
    shown->show();
    for (PictureControl* picture : hidden)
        picture->hide();
}

void TmainFormCurrencyConverter::ResetPictureButtons() {
    ShowOnly(imaSwapUp, {imaSwapOver, imaSwapDown});
    ShowOnly(imaConvertUp, {imaConvertOver, imaConvertDown});
    ShowOnly(imaCloser, {imaCloserOver});
}

// The background's position is the window's: it lies at 0, 0.
void TmainFormCurrencyConverter::imaBackGroundMouseMove(Qt::KeyboardModifiers, QPoint pos) {
    if (InButtonArea(pos, Button1))
        imaBackGround->setCursor(Qt::PointingHandCursor);
    else if (m_helpMode && InButtonArea(pos, Button2))
        imaBackGround->setCursor(Qt::WhatsThisCursor);
    else
        imaBackGround->setCursor(Qt::ArrowCursor);
    ResetPictureButtons();
}

void TmainFormCurrencyConverter::imaBackGroundMouseDown(Qt::MouseButton button,
                                                        Qt::KeyboardModifiers, QPoint pos) {
    if (InButtonArea(pos, Button1) || (m_helpMode && InButtonArea(pos, Button2)))
        return;
    // Only the left button moves the window: the window manager's move
    // follows the button that is held, and the others hold nothing here.
    if (button != Qt::LeftButton)
        return;
    m_graphics.releaseCapture();
    DragWindow(mapToGlobal(pos));
}

void TmainFormCurrencyConverter::DragWindow(QPoint globalPos) {
    if (windowHandle() && windowHandle()->startSystemMove())
        return;
    m_dragOffset = globalPos - frameGeometry().topLeft();
    grabMouse();
}

void TmainFormCurrencyConverter::imaBackGroundMouseUp(Qt::MouseButton,
                                                      Qt::KeyboardModifiers modifiers, QPoint pos) {
    if (InButtonArea(pos, Button1)) {
        // The outcome is not looked at: a failure to open it is not reported.
        QDesktopServices::openUrl(QUrl(QString::fromUtf8(product::kMakerWebSite)));
    } else if (m_helpMode && InButtonArea(pos, Button2)) {
        const bool credits =
            modifiers.testFlag(Qt::ControlModifier) && modifiers.testFlag(Qt::AltModifier);
        Handle([this, credits] { RunHelpAssistant(credits); });
    }
}

void TmainFormCurrencyConverter::imaSwapUpMouseMove(Qt::KeyboardModifiers, QPoint) {
    ShowOnly(imaSwapOver, {imaSwapUp, imaSwapDown});
}

void TmainFormCurrencyConverter::imaSwapOverMouseDown(Qt::MouseButton, Qt::KeyboardModifiers,
                                                      QPoint) {
    ButtonPause();
    ShowOnly(imaSwapDown, {imaSwapUp, imaSwapOver});
}

// The release reaches the over picture even after the press hid it, so the
// swap runs wherever the pointer is released.
void TmainFormCurrencyConverter::imaSwapOverMouseUp(Qt::MouseButton, Qt::KeyboardModifiers,
                                                    QPoint) {
    ButtonPause();
    ShowOnly(imaSwapUp, {imaSwapOver, imaSwapDown});
    Handle([this] { SwapCurrencies(); });
}

void TmainFormCurrencyConverter::imaSwapOverClick() {
    ShowOnly(imaSwapDown, {imaSwapUp, imaSwapOver});
}

void TmainFormCurrencyConverter::imaSwapDownMouseDown(Qt::MouseButton, Qt::KeyboardModifiers,
                                                      QPoint) {
    ShowOnly(imaSwapUp, {imaSwapOver, imaSwapDown});
}

void TmainFormCurrencyConverter::imaSwapDownMouseUp(Qt::MouseButton, Qt::KeyboardModifiers,
                                                    QPoint) {
    ShowOnly(imaSwapUp, {imaSwapOver, imaSwapDown});
}

void TmainFormCurrencyConverter::imaConvertUpMouseMove(Qt::KeyboardModifiers, QPoint) {
    ShowOnly(imaConvertOver, {imaConvertUp, imaConvertDown});
}

// The idle picture takes a press whenever no move has shown the over
// picture first: a second click without moving, the second press of a
// double click. Its release converts as the over picture's does, so that
// every press of the button converts.
void TmainFormCurrencyConverter::imaConvertUpMouseDown(Qt::MouseButton, Qt::KeyboardModifiers,
                                                       QPoint) {
    ButtonPause();
    ShowOnly(imaConvertDown, {imaConvertUp, imaConvertOver});
}

void TmainFormCurrencyConverter::imaConvertUpMouseUp(Qt::MouseButton, Qt::KeyboardModifiers,
                                                     QPoint) {
    ConvertButtonReleased();
}

void TmainFormCurrencyConverter::imaConvertOverMouseMove(Qt::KeyboardModifiers, QPoint) {}

void TmainFormCurrencyConverter::imaConvertOverMouseDown(Qt::MouseButton, Qt::KeyboardModifiers,
                                                         QPoint) {
    ButtonPause();
    ShowOnly(imaConvertDown, {imaConvertUp, imaConvertOver});
}

void TmainFormCurrencyConverter::imaConvertOverMouseUp(Qt::MouseButton, Qt::KeyboardModifiers,
                                                       QPoint) {
    ConvertButtonReleased();
}

// The release reaches the picture that took the press even after the press
// hid it, so the conversion runs wherever the pointer is released.
void TmainFormCurrencyConverter::ConvertButtonReleased() {
    ButtonPause();
    ShowOnly(imaConvertUp, {imaConvertOver, imaConvertDown});
    Handle([this] { ConvertAmount(); });
}

void TmainFormCurrencyConverter::imaConvertDownMouseMove(Qt::KeyboardModifiers, QPoint) {}

// As the swap button's pressed picture: a press or release that reaches it
// (a right-button press leaves it shown) returns the button to idle, which
// takes the next press.
void TmainFormCurrencyConverter::imaConvertDownMouseDown(Qt::MouseButton, Qt::KeyboardModifiers,
                                                         QPoint) {
    ShowOnly(imaConvertUp, {imaConvertOver, imaConvertDown});
}

void TmainFormCurrencyConverter::imaConvertDownMouseUp(Qt::MouseButton, Qt::KeyboardModifiers,
                                                       QPoint) {
    ShowOnly(imaConvertUp, {imaConvertOver, imaConvertDown});
}

void TmainFormCurrencyConverter::imaCloserMouseMove(Qt::KeyboardModifiers, QPoint) {
    ShowOnly(imaCloserOver, {imaCloser});
}

void TmainFormCurrencyConverter::imaCloserOverClick() {
    RequestTerminate();
}

void TmainFormCurrencyConverter::RunHelpAssistant(bool credits) {
    FormHelpHost host(
        *this, *imaBackGround, *imaLeft, m_helpMode,
        [this](std::shared_ptr<help::AgentCharacter> character) {
            HelpCharacter = std::move(character);
        },
        [this] { ShowRatesBoard(true); });
    // Tick waits from the first pause to the end of the run, then runs once
    // if it fell due: no blocking refresh in the middle of the script.
    std::optional<TickHold> hold;
    const help::TimerHooks hooks{[&] { hold.emplace(*this); }, [&] { hold.reset(); }};
    const std::unique_ptr<help::ScriptPause> pause =
        m_scriptPause ? m_scriptPause(hooks) : std::make_unique<help::EventLoopPause>(hooks);
    help::HelpAssistant(host, *pause).Run(credits);
}

void TmainFormCurrencyConverter::SetScriptPauseFactory(ScriptPauseFactory factory) {
    m_scriptPause = std::move(factory);
}

void TmainFormCurrencyConverter::ApplicationEventsHelp() {
    Handle([this] { RunHelpAssistant(false); });
}

// With the pointer, the shape changes on the press of an arrow and the
// arrows change places on its release.
void TmainFormCurrencyConverter::imaRightMouseDown(Qt::MouseButton, Qt::KeyboardModifiers, QPoint) {
    ApplyBoardShape(true);
}

void TmainFormCurrencyConverter::imaRightMouseUp(Qt::MouseButton, Qt::KeyboardModifiers, QPoint) {
    OfferBoardArrow(true);
}

void TmainFormCurrencyConverter::imaLeftMouseDown(Qt::MouseButton, Qt::KeyboardModifiers, QPoint) {
    ApplyBoardShape(false);
}

void TmainFormCurrencyConverter::imaLeftMouseUp(Qt::MouseButton, Qt::KeyboardModifiers, QPoint) {
    OfferBoardArrow(false);
}

} // namespace ui
