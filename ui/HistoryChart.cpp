/*
 * Shows one currency pair's daily rates as a line chart in a frameless window with three spans to
 * choose from. Open and Follow set the pair and Ask sends the request. The client's callback
 * brings the answer to TakeAnswer, and from there, as after a change of span or decimal separator,
 * Present derives all that is shown: the days, their summary, the value axis, or a message in the
 * chart's place. Describe then rebuilds the texts for screen readers, and painting only reads this
 * derived state. A change to the answer, the span or the separator therefore has to go through
 * Present before the next paint, and the axis has to be set before PointOf is used.
 */
#include "ui/HistoryChart.h"

#include <algorithm>
#include <array>
#include <cmath>

#include <QAbstractButton>
#include <QAccessible>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QWindow>

#include "numbers/NumberText.h"
#include "ui/DesignFonts.h"
#include "ui/GraphicAccessibility.h"
#include "ui/GraphicControl.h"

using namespace Qt::Literals::StringLiterals;

namespace ui {

namespace {

// The card's palette: the navy of its background and of the closer's
// picture, its silver texts and the gold of its accents.
constexpr QRgb kTitleBand = 0x003060;
constexpr QRgb kBodyTop = 0x083868;
constexpr QRgb kBodyBottom = 0x00264D;
constexpr QRgb kBorder = 0x2A5A8A;
constexpr QRgb kGrid = 0x1D4A7C;
constexpr QRgb kSilver = 0xC0C0C0;
constexpr QRgb kGold = 0xD3AD64;
constexpr QRgb kLine = 0xE0B458;
constexpr QRgb kWhite = 0xFFFFFF;
constexpr QRgb kDisabled = 0x6F88A0;
constexpr QRgb kHover = 0x0E4A86;

constexpr int kTitleBandHeight = 52;
constexpr int kMargin = 20;
// Left, top, width and height. QRect's right() and bottom() are one less than the sums, so they
// give 615 and 335 here, not 616 and 336.
constexpr QRect kPlot{76, 104, 540, 232};
constexpr int kSpanButtonWidth = 74;
constexpr int kSpanButtonHeight = 24;
constexpr int kSpanButtonGap = 8;
constexpr int kSpanButtonTop = 64;
constexpr int kReadOutLeft = 150;
constexpr QSize kCloserSize{29, 29};
// The number of steps aimed at, not a promise: rounding the step and the ends of the axis can give
// fewer or more grid lines.
constexpr int kValueTicks = 4;
// Counts both ends, so six labels divide the span into five parts.
constexpr int kDateTicks = 6;
constexpr int kMarkRadius = 4;

constexpr std::array<const char16_t*, 12> kMonths = {
    u"Jan", u"Feb", u"Mar", u"Apr", u"May", u"Jun", u"Jul", u"Aug", u"Sep", u"Oct", u"Nov", u"Dec"};
constexpr std::array<const char16_t*, 7> kWeekdays = {u"Sun", u"Mon", u"Tue", u"Wed",
                                                      u"Thu", u"Fri", u"Sat"};

// The day by UTC, which near midnight may differ from the local date.
std::chrono::sys_days Today() {
    return std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now());
}

QString IsoDate(std::chrono::sys_days date) {
    return QString::fromStdString(rates::DateText(date));
}

// "14 Mar", the date axis's and the marks' form.
QString ShortDate(std::chrono::sys_days date) {
    // chrono's months count from 1 and the table from 0, hence the minus one when the name is
    // looked up.
    const std::chrono::year_month_day ymd(date);
    return u"%1 %2"_s.arg(static_cast<unsigned>(ymd.day()))
        .arg(QString::fromUtf16(kMonths[static_cast<unsigned>(ymd.month()) - 1]));
}

// "Mar 2025", the year's axis.
QString MonthOfYear(std::chrono::sys_days date) {
    const std::chrono::year_month_day ymd(date);
    return u"%1 %2"_s.arg(QString::fromUtf16(kMonths[static_cast<unsigned>(ymd.month()) - 1]))
        .arg(static_cast<int>(ymd.year()));
}

// "Fri 14 Mar 2025", the read-out's.
QString LongDate(std::chrono::sys_days date) {
    const std::chrono::weekday weekday(date);
    // c_encoding() counts from 0 for Sunday, so kWeekdays has to begin with Sunday.
    return u"%1 %2 %3"_s.arg(QString::fromUtf16(kWeekdays[weekday.c_encoding()]))
        .arg(ShortDate(date))
        .arg(static_cast<int>(std::chrono::year_month_day(date).year()));
}

// 1, 2 or 5 times a power of ten, near the given step.
double NiceStep(double rough) {
    // The step is rounded up within its power of ten. For 0.0037 the power is 0.001 and the
    // fraction 3.7, which becomes 5 and gives 0.005. The argument must be above zero, since the
    // logarithm of zero yields no usable step; Present widens a flat range for that reason.
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    const double fraction = rough / power;
    const double nice = fraction <= 1 ? 1 : fraction <= 2 ? 2 : fraction <= 5 ? 5 : 10;
    return nice * power;
}

// The palette's values hold no alpha, and QColor made from a QRgb ignores it, so these pens are
// opaque. A cosmetic pen keeps its width under any painter transform.
void SetPen(QPainter& painter, QRgb color, qreal width = 1, Qt::PenStyle style = Qt::SolidLine) {
    QPen pen{QColor(color), width, style};
    pen.setCosmetic(true);
    painter.setPen(pen);
}

} // namespace

// A text of the chart for assistive technology: the summary, or one cell of
// the table of days. The window paints what it stands for.
class ChartText : public GraphicControl {
public:
    // The role stays NoRole here, so a text is out of the accessible tree until it is given one.
    // The area places it for assistive technology only.
    ChartText(QWidget* surface, const QString& name, QRect area)
        : GraphicControl(surface) {
        setAccessibleName(name);
        setGeometry(area);
    }
    // Empty but needed: paint is pure virtual in the base, and the window draws the visible text
    // itself.
    void paint(QPainter&) const override {}
};

namespace {

// A choice of span, drawn as the card's buttons are: a white outline, and
// the chosen one filled with gold.
class SpanButton : public QAbstractButton {
public:
    SpanButton(const QString& text, QWidget* parent)
        : QAbstractButton(parent) {
        setText(text);
        setCheckable(true);
        // Buttons of one parent with this flag exclude each other, so a click on one unchecks the
        // others and a click on the chosen one leaves it checked.
        setAutoExclusive(true);
        setFocusPolicy(Qt::StrongFocus);
        setFont(DesignFonts::Arial(12, true));
        // Brings a repaint when the pointer enters or leaves; without it the underMouse() fill
        // could stay out of date.
        setAttribute(Qt::WA_Hover);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Half a pixel inwards puts the centre of the one-pixel outline on pixel centres, so it
        // stays sharp and inside the widget. A button of 74 by 24 gives an area of 73 by 23 and a
        // radius of 11.5, which makes its ends full half circles.
        const QRectF area = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        const qreal radius = area.height() / 2;
        QRgb text = kWhite;
        // Disabled is tested first, so a button that is both disabled and checked is drawn as
        // disabled.
        if (!isEnabled()) {
            SetPen(painter, kDisabled);
            painter.setBrush(Qt::NoBrush);
            text = kDisabled;
        } else if (isChecked()) {
            SetPen(painter, kGold);
            painter.setBrush(QColor(kGold));
            text = kTitleBand;
        } else {
            SetPen(painter, kWhite);
            painter.setBrush(underMouse() ? QColor(kHover) : QColor(Qt::transparent));
        }
        painter.drawRoundedRect(area, radius, radius);
        if (hasFocus()) {
            // The ring takes the colour that stands out from the fill: white on the gold of the
            // chosen button, gold on the others. Its radius shrinks with its inset so that both
            // curves run parallel.
            SetPen(painter, isChecked() ? kWhite : kGold, 1, Qt::DotLine);
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(area.adjusted(2, 2, -2, -2), radius - 2, radius - 2);
        }
        SetPen(painter, text);
        painter.drawText(rect(), Qt::AlignCenter, this->text());
    }
};

// The card's own closer, its idle and pointer-over pictures.
class CloserButton : public QAbstractButton {
public:
    explicit CloserButton(QWidget* parent)
        : QAbstractButton(parent)
        , m_idle(u":/pictures/closer.bmp"_s)
        , m_over(u":/pictures/closer_over.bmp"_s) {
        setFixedSize(kCloserSize);
        // Keeps the keyboard focus where it is, so the button is no stop for Tab; Esc does the
        // same from the window.
        setFocusPolicy(Qt::NoFocus);
        setAttribute(Qt::WA_Hover);
        // The button shows only a picture and has no text from which a name could be taken.
        setAccessibleName(u"Close"_s);
        setAccessibleDescription(u"Esc"_s);
        setToolTip(u"Close"_s);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.drawImage(rect(), underMouse() ? m_over : m_idle);
    }

private:
    QImage m_idle;
    QImage m_over;
};

} // namespace

HistoryChart::HistoryChart(std::string endpointUrl, const quotes::TransportSettings& settings,
                           QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
    , m_client(
          std::move(endpointUrl), settings,
          [this](const QString& pair, const HistoryAnswer& answer) { TakeAnswer(pair, answer); }) {
    setObjectName(u"historyChart"_s);
    // Before any child: an active bridge asks for their interfaces at once.
    setProperty(GraphicAccessibility::kHostProperty, true);
    setFixedSize(kSize);
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, moves arrive only while a button is held, and the read-out could not
    // follow a free pointer.
    setMouseTracking(true);
    if (parent) {
        setWindowIcon(parent->windowIcon());
        move(parent->pos() + QPoint(40, 60));
    }

    // Starts the row so that its three buttons and two gaps end exactly at the right margin: 20 +
    // 3 * 74 + 2 * 8 = 258 pixels from the right edge.
    int left = kSize.width() - kMargin - 3 * kSpanButtonWidth - 2 * kSpanButtonGap;
    for (const auto& choice :
         {std::pair{Span::Month, u"30 days"_s}, std::pair{Span::Quarter, u"90 days"_s},
          std::pair{Span::Year, u"1 year"_s}}) {
        const Span span = choice.first;
        auto* button = new SpanButton(choice.second, this);
        button->setGeometry(left, kSpanButtonTop, kSpanButtonWidth, kSpanButtonHeight);
        button->setChecked(span == m_span);
        // Connected to clicked, not toggled: SetSpan itself calls setChecked, which emits no
        // clicked, so it cannot call itself again through this connection.
        connect(button, &QAbstractButton::clicked, this, [this, span] { SetSpan(span); });
        // The order matters: SetSpan and Present find the buttons by index, 0 for the month, 1 for
        // the quarter and 2 for the year.
        m_spanButtons.push_back(button);
        left += kSpanButtonWidth + kSpanButtonGap;
    }
    m_closer = new CloserButton(this);
    // Leaves 12 pixels to the right of the picture, the same as above it: the margin of 20 less 8.
    m_closer->move(kSize.width() - kMargin + 8 - kCloserSize.width(), 12);
    connect(m_closer, &QAbstractButton::clicked, this, &QWidget::close);
    m_summaryText = new ChartText(this, {}, QRect(kMargin, kSize.height() - 34, 600, 20));
    m_summaryText->setAccessibleRole(QAccessible::StaticText);
}

HistoryChart::~HistoryChart() = default;

void HistoryChart::SetDecimalSeparator(char separator) {
    if (separator == m_decimalSeparator)
        return;
    m_decimalSeparator = separator;
    // The accessible cells hold finished rate texts, so a repaint alone would leave them with the
    // old separator. Without an answer no rate is shown, and the next Present uses the new one.
    if (m_answer)
        Present();
}

void HistoryChart::Open(const QString& from, const QString& into) {
    const bool samePair = from == m_from && into == m_into;
    m_from = from;
    m_into = into;
    // A window already showing this pair keeps its answer and is only brought forward; a hidden
    // one asks again even for the same pair. The test has to come before show(), which makes
    // isVisible() true.
    if (!isVisible() || !samePair)
        Ask();
    show();
    raise();
    activateWindow();
    // The keys (Esc, the arrows) are the window's own until Tab moves on.
    setFocus(Qt::ActiveWindowFocusReason);
}

void HistoryChart::Follow(const QString& from, const QString& into) {
    // A hidden chart ignores the change, since Open is given the pair anew and then asks.
    if (isVisible() && (from != m_from || into != m_into)) {
        m_from = from;
        m_into = into;
        Ask();
    }
}

void HistoryChart::Ask() {
    // The old answer goes before the new request, so that rates of the former pair never stand
    // under the new title.
    m_answer.reset();
    m_readOut.reset();
    // Both codes need three letters for a request. Otherwise nothing is sent, and Present asks the
    // user to choose instead of showing that it waits.
    m_waiting = m_from.size() == 3 && m_into.size() == 3;
    if (m_waiting)
        m_client.Request(m_from + m_into);
    Present();
}

void HistoryChart::TakeAnswer(const QString& pair, const HistoryAnswer& answer) {
    // An answer for a pair no longer shown has been abandoned already; this
    // guards the case where it crossed the request.
    if (pair != m_from + m_into)
        return;
    m_waiting = false;
    m_answer = answer;
    // The day is fixed along with the answer. Cutting the span, placing the points and labelling
    // the date axis all use it, so they still agree if midnight passes while the window is open.
    m_today = Today();
    Present();
    // Sent last, so that a listener finds the summary and the chart's state already up to date.
    Q_EMIT answered();
}

void HistoryChart::SetSpan(Span span) {
    m_span = span;
    // The order of the buttons does not matter here. Going from month to year, Qt refuses to
    // uncheck the month while it is the group's checked button, but checking the year then
    // unchecks it.
    for (QAbstractButton* button : m_spanButtons)
        button->setChecked(button == m_spanButtons[span == Span::Month     ? 0
                                                   : span == Span::Quarter ? 1
                                                                           : 2]);
    // The read-out is an index into the days of the old span and would point at another day in the
    // new one.
    m_readOut.reset();
    Present();
}

void HistoryChart::UpdateTitle() {
    const QString pair =
        m_from.isEmpty() || m_into.isEmpty() ? u"History"_s : m_from + u'/' + m_into;
    // The span's numeric value is its length in days, which Present and PointOf rely on as well.
    const QString span =
        m_span == Span::Year ? u"last year"_s : u"last %1 days"_s.arg(static_cast<int>(m_span));
    setWindowTitle(pair + u", "_s + span);
}

// Cuts the span from the answer, scales the value axis and says what there
// is to say instead of a chart.
void HistoryChart::Present() {
    // Has to come first: the message about an empty span takes its ending from the title, and
    // Describe names the table by it. From "EUR/USD, last 30 days" the message gets "last 30
    // days".
    UpdateTitle();
    const QString pair = m_from + u'/' + m_into;
    // Cleared before the cases are told apart, so that a case without days leaves nothing of the
    // previous chart behind.
    m_shown = {};
    m_summary.reset();
    m_message.clear();
    m_detail.clear();
    bool yearKept = false;
    if (m_from.size() != 3 || m_into.size() != 3) {
        m_message = u"Choose two currencies to see their history."_s;
    } else if (m_waiting || !m_answer) {
        m_message = u"Asking for the history of %1\u2026"_s.arg(pair);
    } else {
        switch (m_answer->kind) {
        case HistoryAnswer::Kind::Days: {
            const std::span<const rates::HistoryDay> all = m_answer->days;
            // The year is worth offering only when the answer reaches back beyond the quarter.
            // With 250 days in the long cut and 62 in the short one it is offered; with 40 in both
            // it would show the same line.
            yearKept = rates::LastDays(all, HistoryClient::kDays, m_today).size() >
                       rates::LastDays(all, static_cast<int>(Span::Quarter), m_today).size();
            m_shown = rates::LastDays(all, static_cast<int>(m_span), m_today);
            if (all.empty())
                m_message = u"The service keeps no history of %1."_s.arg(pair);
            else if (m_shown.empty())
                m_message = u"No rates of %1 in the %2."_s.arg(
                    pair, windowTitle().mid(windowTitle().indexOf(u"last"_s)));
            break;
        }
        case HistoryAnswer::Kind::NoService:
            m_message = u"This service keeps no history of its rates."_s;
            break;
        case HistoryAnswer::Kind::Refused:
            m_message = u"The service refused the history of %1."_s.arg(pair);
            m_detail = m_answer->detail;
            break;
        case HistoryAnswer::Kind::Unreadable:
            m_message = u"The history of %1 could not be read."_s.arg(pair);
            m_detail = m_answer->detail;
            break;
        case HistoryAnswer::Kind::Unreachable:
            m_message = u"The history of %1 could not be fetched."_s.arg(pair);
            m_detail = m_answer->detail;
            break;
        }
    }
    // The year's button stays enabled while it is the chosen one, even with no answer yet;
    // otherwise each new request would grey out the current choice.
    m_spanButtons[2]->setEnabled(yearKept || m_span == Span::Year);
    m_summary = rates::Summarize(m_shown);
    if (m_summary) {
        double low = m_summary->lowest.rate;
        double high = m_summary->highest.rate;
        // A flat line has no height to scale by: the step would come from a zero range and PointOf
        // would divide by zero. One percent each way turns a constant 1.25 into 1.2375 to 1.2625.
        if (high - low < low * 1e-9) {
            low -= low * 0.01;
            high += high * 0.01;
        }
        // The ends are moved outwards to multiples of the step, so every rate lies within the
        // axis. Rates from 1.0812 to 1.1043 ask for a step of 0.005775, which becomes 0.01, and
        // the axis runs from 1.08 to 1.11 in three steps.
        m_axisStep = NiceStep((high - low) / kValueTicks);
        m_axisLow = std::floor(low / m_axisStep) * m_axisStep;
        m_axisHigh = std::ceil(high / m_axisStep) * m_axisStep;
    }
    // Only now, because the cells are placed with PointOf, which reads the axis limits set above.
    Describe();
    update();
}

QString HistoryChart::RateText(double rate) const {
    return QString::fromStdString(numbers::NumberToText(rate, m_decimalSeparator));
}

QString HistoryChart::summary() const {
    // With no days to sum up, a screen reader gets the same message and detail that the window
    // paints.
    if (!m_summary)
        return m_detail.isEmpty() ? m_message : m_message + u' ' + m_detail;
    const auto part = [this](const QString& name, const rates::HistoryDay& day) {
        return u"%1 %2 on %3"_s.arg(name, RateText(day.rate), IsoDate(day.date));
    };
    return u"%1, %2, %3, %4."_s.arg(
        part(u"First"_s, m_summary->first), part(u"last"_s, m_summary->last),
        part(u"lowest"_s, m_summary->lowest), part(u"highest"_s, m_summary->highest));
}

// The table of the span's days and the summary, for screen readers: one
// cell a date or a rate, each where its day lies on the line.
void HistoryChart::Describe() {
    // While the window is hidden or no assistive technology listens, the objects are still
    // rebuilt, but no events are sent.
    const bool announce = QAccessible::isActive() && isVisible();
    if (m_table) {
        if (announce) {
            // Sent while the table still exists, because the event refers to the object.
            QAccessibleEvent gone(m_table, QAccessible::ObjectDestroyed);
            QAccessible::updateAccessibility(&gone);
        }
        // The table goes before its cells, since it holds plain pointers to them.
        delete m_table;
        m_table = nullptr;
    }
    for (ChartText* cell : m_cells)
        delete cell;
    m_cells.clear();
    m_summaryText->setAccessibleName(summary());
    if (!m_shown.empty()) {
        QList<QList<GraphicControl*>> rows;
        for (const rates::HistoryDay& day : m_shown) {
            const QPoint at = PointOf(day).toPoint();
            // Five pixels square with the day's point in the middle: a point at 100, 200 gives 98
            // to 102 across and 198 to 202 down. The date and the rate of one day share the area.
            const QRect area(at - QPoint(2, 2), QSize(5, 5));
            auto* date = new ChartText(this, IsoDate(day.date), area);
            auto* rate = new ChartText(this, RateText(day.rate), area);
            m_cells.push_back(date);
            m_cells.push_back(rate);
            rows.append(QList<GraphicControl*>{date, rate});
        }
        m_table = new GraphicAccessibility::AccessibleTable(this, windowTitle(),
                                                            {u"Date"_s, u"Rate"_s}, rows);
    }
    // The events come after the new name is set and the new table is complete, so that whoever
    // reads them back finds the final state.
    if (announce) {
        QAccessibleEvent renamed(m_summaryText, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&renamed);
        if (m_table) {
            QAccessibleEvent created(m_table, QAccessible::ObjectCreated);
            QAccessible::updateAccessibility(&created);
        }
    }
}

QRect HistoryChart::plotArea() const {
    return kPlot;
}

QPointF HistoryChart::PointOf(const rates::HistoryDay& day) const {
    const int span = static_cast<int>(m_span);
    // The span includes today, hence the minus one. In a span of 30 days the first lies 29 days
    // back, at the left edge, and today is at 29 / 29 = 1, the right end.
    const std::chrono::sys_days first = m_today - std::chrono::days(span - 1);
    const double along = static_cast<double>((day.date - first).count()) / std::max(1, span - 1);
    // The share of the axis height above its lower end; it grows upwards while y grows downwards,
    // so it is taken from the bottom. On an axis from 1.08 to 1.11 a rate of 1.095 gives 0.5 and y
    // = 335 - 116 = 219.
    const double up = (day.rate - m_axisLow) / (m_axisHigh - m_axisLow);
    return {kPlot.left() + along * kPlot.width(), kPlot.bottom() - up * kPlot.height()};
}

QString HistoryChart::readOut() const {
    // The index is checked against the current days, as they can change independently of it.
    if (!m_readOut || *m_readOut >= m_shown.size())
        return {};
    const rates::HistoryDay& day = m_shown[*m_readOut];
    return u"%1   %2"_s.arg(LongDate(day.date), RateText(day.rate));
}

void HistoryChart::SetReadOut(std::optional<std::size_t> index) {
    // Pointer moves that stay nearest to the same day end here and cost no repaint.
    if (index == m_readOut)
        return;
    m_readOut = index;
    update();
}

void HistoryChart::keyPressEvent(QKeyEvent* event) {
    // The count is unsigned, so each key checks for zero before it takes one away. With no days
    // the keys are still consumed but change nothing.
    const std::size_t count = m_shown.size();
    switch (event->key()) {
    case Qt::Key_Escape:
        close();
        return;
    case Qt::Key_Left:
        // Wraps around: from the first day, or with no read-out yet, it goes to the last.
        if (count > 0)
            SetReadOut(m_readOut && *m_readOut > 0 ? *m_readOut - 1 : count - 1);
        return;
    case Qt::Key_Right:
        if (count > 0)
            SetReadOut(m_readOut && *m_readOut + 1 < count ? *m_readOut + 1 : 0);
        return;
    case Qt::Key_Home:
        if (count > 0)
            SetReadOut(0);
        return;
    case Qt::Key_End:
        if (count > 0)
            SetReadOut(count - 1);
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

// The title band moves the window, as the card's background moves the card.
void HistoryChart::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && event->position().y() < kTitleBandHeight &&
        windowHandle())
        windowHandle()->startSystemMove();
}

void HistoryChart::mouseMoveEvent(QMouseEvent* event) {
    const QPointF at = event->position();
    // The area is wider by a mark's radius on both sides, so that the marks of the first and last
    // day can be reached in full. Outside it the read-out ends, also one chosen with the keys.
    if (m_shown.empty() ||
        !kPlot.adjusted(-kMarkRadius, 0, kMarkRadius, 0).contains(at.toPoint())) {
        SetReadOut(std::nullopt);
        return;
    }
    std::size_t nearest = 0;
    // Only the horizontal distance counts, so the pointer need not be near the line. At equal
    // distance the earlier day stays, since a later one has to be strictly nearer.
    double distance = std::abs(PointOf(m_shown[0]).x() - at.x());
    for (std::size_t i = 1; i < m_shown.size(); ++i) {
        const double d = std::abs(PointOf(m_shown[i]).x() - at.x());
        if (d < distance) {
            distance = d;
            nearest = i;
        }
    }
    SetReadOut(nearest);
}

void HistoryChart::leaveEvent(QEvent*) {
    SetReadOut(std::nullopt);
}

void HistoryChart::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    PaintFrame(painter);
    // The message takes the place of the whole chart. PaintLine relies on this return, because it
    // takes the first and last of the shown days without checking that there are any.
    if (!m_message.isEmpty()) {
        PaintMessage(painter);
        return;
    }
    PaintAxes(painter);
    PaintLine(painter);
    PaintMarks(painter);
    PaintReadOut(painter);
}

void HistoryChart::PaintFrame(QPainter& painter) const {
    QLinearGradient body(0, kTitleBandHeight, 0, height());
    body.setColorAt(0, QColor(kBodyTop));
    body.setColorAt(1, QColor(kBodyBottom));
    painter.fillRect(rect(), body);
    painter.fillRect(QRect(0, 0, width(), kTitleBandHeight), QColor(kTitleBand));
    SetPen(painter, kBorder);
    painter.setBrush(Qt::NoBrush);
    // Drawn after both fills, which would otherwise cover it.
    painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    // The card's gold dash, before the caption.
    painter.fillRect(QRect(kMargin, 27, 18, 2), QColor(kGold));
    painter.setFont(DesignFonts::Arial(20));
    SetPen(painter, kWhite);
    painter.drawText(QRect(kMargin + 28, 10, 520, 34), Qt::AlignLeft | Qt::AlignVCenter,
                     windowTitle());
    QFont caption = DesignFonts::Arial(10, true);
    caption.setLetterSpacing(QFont::AbsoluteSpacing, 2);
    painter.setFont(caption);
    SetPen(painter, kGold);
    painter.drawText(QRect(kMargin, kSpanButtonTop, 300, kSpanButtonHeight),
                     Qt::AlignLeft | Qt::AlignVCenter, u"RATE HISTORY"_s);
}

void HistoryChart::PaintAxes(QPainter& painter) const {
    painter.setFont(DesignFonts::Verdana(10));
    // As many decimals as the step needs: 0.005 has a logarithm of about -2.3, whose floor gives
    // 3, and a step of 20 gives 0. The tiny addition keeps a step such as 0.01 from falling to the
    // next lower power through rounding error, which would show one decimal too many.
    const int decimals = std::max(0, static_cast<int>(-std::floor(std::log10(m_axisStep) + 1e-9)));
    // Rounded, not cut off: the quotient of two inexact numbers may come out just below the whole
    // number, and the top line would then be lost.
    const int ticks = static_cast<int>(std::lround((m_axisHigh - m_axisLow) / m_axisStep));
    for (int i = 0; i <= ticks; ++i) {
        const double value = m_axisLow + i * m_axisStep;
        const qreal y = kPlot.bottom() - static_cast<qreal>(i) / ticks * kPlot.height();
        SetPen(painter, kGrid);
        painter.drawLine(QPointF(kPlot.left(), y), QPointF(kPlot.right(), y));
        QString text = QString::number(value, 'f', decimals);
        // QString::number writes a point in any locale, so the chosen separator is put in
        // afterwards.
        text.replace(u'.', QChar::fromLatin1(m_decimalSeparator));
        SetPen(painter, kSilver);
        painter.drawText(QRectF(0, y - 8, kPlot.left() - 8, 16), Qt::AlignRight | Qt::AlignVCenter,
                         text);
    }
    const int span = static_cast<int>(m_span);
    const std::chrono::sys_days first = m_today - std::chrono::days(span - 1);
    for (int i = 0; i < kDateTicks; ++i) {
        // Spreads the labels over whole days with both ends included. For 30 days they fall on
        // days 0, 6, 12, 17, 23 and 29.
        const std::chrono::sys_days date =
            first +
            std::chrono::days(std::lround(static_cast<double>(i) * (span - 1) / (kDateTicks - 1)));
        // Only x is used, and the rate is a filler. Going through PointOf keeps the ticks exactly
        // under the points of the line.
        const qreal x = PointOf({date, m_axisLow}).x();
        SetPen(painter, kGrid);
        painter.drawLine(QPointF(x, kPlot.bottom()), QPointF(x, kPlot.bottom() + 4));
        SetPen(painter, kSilver);
        // The outer labels are aligned inwards from their ticks, so that they do not stick out
        // beyond the plot; the others are centred.
        const Qt::Alignment align = i == 0                ? Qt::AlignLeft
                                    : i == kDateTicks - 1 ? Qt::AlignRight
                                                          : Qt::AlignHCenter;
        const qreal width = 90;
        const qreal left = align == Qt::AlignLeft    ? x
                           : align == Qt::AlignRight ? x - width
                                                     : x - width / 2;
        painter.drawText(QRectF(left, kPlot.bottom() + 6, width, 16),
                         static_cast<int>(align | Qt::AlignTop),
                         m_span == Span::Year ? MonthOfYear(date) : ShortDate(date));
    }
    // Drawn after the grid, so that it covers the grid line at the same height.
    SetPen(painter, kSilver);
    painter.drawLine(QPointF(kPlot.left(), kPlot.bottom()), QPointF(kPlot.right(), kPlot.bottom()));
}

void HistoryChart::PaintLine(QPainter& painter) const {
    QPainterPath line;
    for (std::size_t i = 0; i < m_shown.size(); ++i) {
        if (i == 0)
            line.moveTo(PointOf(m_shown[i]));
        else
            line.lineTo(PointOf(m_shown[i]));
    }
    // A wash of gold below the line, fading towards the axis.
    QPainterPath area = line;
    // Closes the copy of the line into a shape: down to the axis below the last day, back to below
    // the first, and up again.
    area.lineTo(PointOf(m_shown.back()).x(), kPlot.bottom());
    area.lineTo(PointOf(m_shown.front()).x(), kPlot.bottom());
    area.closeSubpath();
    QLinearGradient wash(0, kPlot.top(), 0, kPlot.bottom());
    QColor top(kLine);
    top.setAlpha(70);
    QColor bottom(kLine);
    bottom.setAlpha(0);
    wash.setColorAt(0, top);
    wash.setColorAt(1, bottom);
    painter.fillPath(area, wash);
    painter.setBrush(Qt::NoBrush);
    SetPen(painter, kLine, 2);
    painter.drawPath(line);
    // A single day gives a path that only moves and never draws, so it gets a dot of its own.
    if (m_shown.size() == 1) {
        painter.setBrush(QColor(kLine));
        painter.drawEllipse(PointOf(m_shown.front()), kMarkRadius, kMarkRadius);
    }
}

void HistoryChart::PaintMarks(QPainter& painter) const {
    if (!m_summary)
        return;
    painter.setFont(DesignFonts::Arial(11, true));
    const QFontMetrics metrics(painter.font());
    struct Mark {
        QString name;
        rates::HistoryDay day;
        bool above;
    };
    // Later marks are painted over earlier ones, so the last rate lies on top where days coincide.
    const std::array<Mark, 3> marks = {Mark{u"High"_s, m_summary->highest, true},
                                       Mark{u"Low"_s, m_summary->lowest, false},
                                       Mark{u"Last"_s, m_summary->last, true}};
    for (const Mark& mark : marks) {
        const QPointF at = PointOf(mark.day);
        SetPen(painter, kLine, 2);
        painter.setBrush(QColor(kWhite));
        painter.drawEllipse(at, kMarkRadius, kMarkRadius);
        const QString text =
            u"%1 %2, %3"_s.arg(mark.name, RateText(mark.day.rate), ShortDate(mark.day.date));
        QRectF box(0, 0, metrics.horizontalAdvance(text) + 10, metrics.height() + 4);
        // Puts the box's near edge 8 pixels from the point, above or below it.
        box.moveCenter(at +
                       QPointF(0, mark.above ? -(box.height() / 2 + 8) : box.height() / 2 + 8));
        // Inside the plot, where it could otherwise leave the window.
        box.moveLeft(std::clamp(box.left(), qreal(kPlot.left()), kPlot.right() - box.width()));
        // Vertically a label may leave the plot by its own height at the top, and start at the
        // axis at the bottom, so that extreme points keep their labels beside them.
        box.moveTop(
            std::clamp(box.top(), qreal(kPlot.top() - box.height()), qreal(kPlot.bottom())));
        QColor back(kTitleBand);
        back.setAlpha(200);
        painter.setPen(Qt::NoPen);
        painter.setBrush(back);
        painter.drawRoundedRect(box, 3, 3);
        SetPen(painter, kWhite);
        painter.drawText(box, Qt::AlignCenter, text);
    }
    // The summary line beneath the axis.
    painter.setFont(DesignFonts::Verdana(10));
    SetPen(painter, kSilver);
    const auto part = [this](const QString& name, const rates::HistoryDay& day) {
        return u"%1 %2 (%3)"_s.arg(name, RateText(day.rate), ShortDate(day.date));
    };
    // Uses the rectangle of the accessible summary, so that the painted line and the place
    // reported to a screen reader stay the same.
    painter.drawText(
        m_summaryText->geometry(), Qt::AlignLeft | Qt::AlignVCenter,
        QStringList{part(u"First"_s, m_summary->first), part(u"Last"_s, m_summary->last),
                    part(u"Low"_s, m_summary->lowest), part(u"High"_s, m_summary->highest)}
            .join(u"  \u00B7  "_s));
}

void HistoryChart::PaintReadOut(QPainter& painter) const {
    if (!m_readOut || *m_readOut >= m_shown.size())
        return;
    const QPointF at = PointOf(m_shown[*m_readOut]);
    SetPen(painter, kSilver, 1, Qt::DashLine);
    painter.drawLine(QPointF(at.x(), kPlot.top()), QPointF(at.x(), kPlot.bottom()));
    SetPen(painter, kWhite, 2);
    painter.setBrush(QColor(kLine));
    // One pixel larger than the marks, so that it still shows when the day read out also carries
    // one.
    painter.drawEllipse(at, kMarkRadius + 1, kMarkRadius + 1);
    painter.setFont(DesignFonts::Arial(12, true));
    const QString text = readOut();
    const QFontMetrics metrics(painter.font());
    // In the caption row, between the caption and the spans.
    const QRectF box(kReadOutLeft, kSpanButtonTop, metrics.horizontalAdvance(text) + 16,
                     kSpanButtonHeight);
    painter.setPen(QPen(QColor(kGold), 1));
    painter.setBrush(QColor(kTitleBand));
    painter.drawRoundedRect(box, 4, 4);
    SetPen(painter, kWhite);
    painter.drawText(box, Qt::AlignCenter, text);
}

void HistoryChart::PaintMessage(QPainter& painter) const {
    painter.setFont(DesignFonts::Arial(15));
    SetPen(painter, kWhite);
    const QRect area = kPlot.adjusted(20, 40, -20, -40);
    // The upper half with the text at its bottom, while the detail starts 8 pixels below the
    // middle. The two grow away from each other, and a detail that wraps over several lines does
    // not touch the message.
    painter.drawText(area.adjusted(0, 0, 0, -area.height() / 2), Qt::AlignHCenter | Qt::AlignBottom,
                     m_message);
    if (!m_detail.isEmpty()) {
        painter.setFont(DesignFonts::Verdana(10));
        SetPen(painter, kSilver);
        painter.drawText(area.adjusted(0, area.height() / 2 + 8, 0, 0),
                         Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, m_detail);
    }
}

} // namespace ui
