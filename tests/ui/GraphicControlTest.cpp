/*
 * Drives a GraphicControlHost through a plain widget and checks which control gets each pointer
 * event, what is painted and how controls size themselves. Before each test, init builds a surface
 * with two pictures and a label, adds them to the host from bottom to top and connects their
 * signals to a shared text log. Pointer tests send events to the surface and compare the log,
 * whose positions are relative to the control. Painting tests render the surface into an image and
 * compare single pixels, at ratio 1 or at a higher device pixel ratio. Cleanup deletes the
 * surface, so no state passes from one test or data row to the next.
 */
#include <QApplication>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTest>
#include <QWidget>

#include "ui/GraphicControlHost.h"
#include "ui/LabelControl.h"
#include "ui/PictureControl.h"

using namespace Qt::Literals::StringLiterals;
using namespace ui;

namespace {

// A plain widget that hands its events to a GraphicControlHost, as the form does.
class Surface : public QWidget {
public:
    // Mouse tracking is needed for moves with no button held to arrive at all. The 200x200 size
    // leaves a strip beyond the 150x150 background where the tests find bare surface, filled with
    // the palette's Button colour.
    Surface()
        : m_host(this) {
        setFixedSize(200, 200);
        setMouseTracking(true);
        setBackgroundRole(QPalette::Button);
        setAutoFillBackground(true);
    }
    GraphicControlHost& host() { return m_host; }

protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter painter(this);
        m_host.paint(painter, event->region());
    }
    void mousePressEvent(QMouseEvent* event) override { m_host.mousePress(*event); }
    // Qt delivers the second press of a double click as this event instead of a press, so it has
    // to be forwarded separately or the host would miss that press.
    void mouseDoubleClickEvent(QMouseEvent* event) override { m_host.mouseDoubleClick(*event); }
    void mouseMoveEvent(QMouseEvent* event) override { m_host.mouseMove(*event); }
    void mouseReleaseEvent(QMouseEvent* event) override { m_host.mouseRelease(*event); }

private:
    GraphicControlHost m_host;
};

// A new QImage holds uninitialised pixels, so it is filled before use. RGB32 has no alpha, which
// lets the tests compare colours exactly.
QImage Filled(QSize size, QColor color) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

// The twice-size picture of "pic": green, keyed on its own magenta
// bottom-left pixel and at (21, 21), with a yellow pixel at (30, 30). Each of
// these is one pixel of the screen, finer than the picture can draw.
QImage TwiceSizePicture() {
    QImage image = Filled({80, 80}, Qt::green);
    image.setPixelColor(0, 79, Qt::magenta);
    image.setPixelColor(21, 21, Qt::magenta);
    image.setPixelColor(30, 30, Qt::yellow);
    return image;
}

// Any button other than left and right is logged as "M"; the tests use only the middle one besides
// those two.
QString ButtonName(Qt::MouseButton button) {
    return button == Qt::LeftButton ? u"L"_s : button == Qt::RightButton ? u"R"_s : u"M"_s;
}

} // namespace

// Layout of every test: "back" 0,0 150x150 opaque; "pic" 50,50 40x40 keyed
// (a red picture whose bottom-left pixel is magenta); "lab" 100,100 60x20 on
// top; everything logs its pointer signals into m_log.
class GraphicControlTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs init and cleanup around each data row as well as around each plain test
    // function, so every row starts with fresh controls and an empty log.
    void init();
    void cleanup();
    void topmostShownControlGetsEvents_data();
    void topmostShownControlGetsEvents();
    void leftPressHoldsPointerUntilRelease();
    void lostReleaseEndsTheCapture();
    void hiddenControlHoldingPointerGetsRelease();
    void otherButtonsHoldNothing_data();
    void otherButtonsHoldNothing();
    void clickComesBeforeReleaseInside_data();
    void clickComesBeforeReleaseInside();
    void doubleClickSecondPressBringsNoClick();
    void transparentPictureSkipsKeyColour();
    void hiddenControlIsNotPainted();
    void twiceSizePictureIsLoadedOnlyAboveRatio1_data();
    void twiceSizePictureIsLoadedOnlyAboveRatio1();
    void twiceSizePictureShowsItsOwnDetailAndKey();
    void unusableTwiceSizePictureLeavesThePicture_data();
    void unusableTwiceSizePictureLeavesThePicture();
    void autoSizeLabelFollowsText();
    void fixedSizeLabelCutsText();
    void opaqueLabelFillsWithSurfaceColour();
    void cursorFollowsControlUnderPointer();
    void hintOfControlUnderPointer();
    void controlDeletedByItsOwnHandlerLeavesNothingBehind_data();
    void controlDeletedByItsOwnHandlerLeavesNothingBehind();

private:
    void track(GraphicControl* control);
    QImage render();
    // The surface rendered at a device pixel ratio, as a screen of that
    // ratio draws it.
    QImage renderAt(qreal ratio);

    // Rebuilt by init for each test. The surface is the parent passed to the controls and the only
    // object cleanup deletes; m_pic becomes null when a test deletes that control itself.
    Surface* m_surface = nullptr;
    PictureControl* m_back = nullptr;
    PictureControl* m_pic = nullptr;
    LabelControl* m_lab = nullptr;
    // One line per signal in the order received, such as "pic down L 10,10", so a single list
    // comparison checks receiver, order and position together.
    QStringList m_log;
};

void GraphicControlTest::init() {
    m_log.clear();
    m_surface = new Surface;
    m_back = new PictureControl(m_surface);
    m_back->setObjectName(u"back"_s);
    // With auto-size on, the control takes its 150x150 size from the picture; no geometry is set
    // for it.
    m_back->setAutoSize(true);
    m_back->setPicture(Filled({150, 150}, Qt::blue));

    QImage keyed = Filled({40, 40}, Qt::red);
    // The bottom-left pixel defines the key colour. The second magenta pixel at (10, 10) lies at
    // (60, 60) on the surface and serves as a hole inside the picture.
    keyed.setPixelColor(0, 39, Qt::magenta);
    keyed.setPixelColor(10, 10, Qt::magenta);
    m_pic = new PictureControl(m_surface);
    m_pic->setObjectName(u"pic"_s);
    m_pic->move({50, 50});
    m_pic->setAutoSize(true);
    m_pic->setTransparent(true);
    m_pic->setPicture(keyed);

    m_lab = new LabelControl(m_surface);
    m_lab->setObjectName(u"lab"_s);
    // Covers x 100 to 159 and y 100 to 119, so its right end reaches past the blue background,
    // which stops at 149.
    m_lab->setGeometry({100, 100, 60, 20});
    m_lab->setTransparent(true);
    m_lab->setText(u"x"_s);

    // The order of adding is the stacking order, with the last control on top. Object names must
    // be set by now, because track copies them.
    for (GraphicControl* control :
         {static_cast<GraphicControl*>(m_back), static_cast<GraphicControl*>(m_pic),
          static_cast<GraphicControl*>(m_lab)}) {
        m_surface->host().add(control);
        track(control);
    }
    m_surface->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_surface));
}

void GraphicControlTest::cleanup() {
    delete m_surface;
    m_surface = nullptr;
}

// The name is copied into the handlers, so they do not need the control to look it up. Since these
// connections are made in init, the log entry is written before any handler a test connects later
// to the same signal, even one that hides or deletes the control.
void GraphicControlTest::track(GraphicControl* control) {
    const QString name = control->objectName();
    connect(
        control, &GraphicControl::mouseDown, this,
        [this, name](Qt::MouseButton button, Qt::KeyboardModifiers, QPoint pos) {
            m_log << u"%1 down %2 %3,%4"_s.arg(name, ButtonName(button)).arg(pos.x()).arg(pos.y());
        });
    connect(control, &GraphicControl::mouseMove, this,
            [this, name](Qt::KeyboardModifiers, QPoint pos) {
                m_log << u"%1 move %2,%3"_s.arg(name).arg(pos.x()).arg(pos.y());
            });
    connect(control, &GraphicControl::mouseUp, this,
            [this, name](Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPoint pos) {
                // Only the release logs a modifier, which lets one test check that Shift is passed
                // on.
                m_log << u"%1 up %2 %3,%4%5"_s.arg(name, ButtonName(button))
                             .arg(pos.x())
                             .arg(pos.y())
                             .arg(modifiers & Qt::ShiftModifier ? u" shift"_s : QString());
            });
    connect(control, &GraphicControl::clicked, this, [this, name] { m_log << name + u" click"_s; });
}

// One image pixel per surface unit, so a pixel position here equals a position on the surface.
QImage GraphicControlTest::render() {
    QImage image(m_surface->size(), QImage::Format_RGB32);
    m_surface->render(&image);
    return image;
}

// The image grows with the ratio, for example to 300x300 at 1.5, and setting the ratio on it makes
// painting scale to match. Surface position (70, 70) is then found at pixel (105, 105).
QImage GraphicControlTest::renderAt(qreal ratio) {
    QImage image((QSizeF(m_surface->size()) * ratio).toSize(), QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    m_surface->render(&image);
    return image;
}

// The picture covers 50 to 89 in both directions, so (89, 89) is its last pixel, logged as 39,39,
// and (90, 90) already belongs to the background. An empty expectation means that nothing is
// logged.
void GraphicControlTest::topmostShownControlGetsEvents_data() {
    QTest::addColumn<QPoint>("pos");
    QTest::addColumn<bool>("picShown");
    QTest::addColumn<QString>("expected");
    QTest::newRow("background only") << QPoint(10, 10) << true << u"back down L 10,10"_s;
    QTest::newRow("picture above background") << QPoint(61, 60) << true << u"pic down L 11,10"_s;
    // The key colour affects painting only: (60, 60) is the hole in the picture, yet the press
    // goes to the picture and not to the background seen through it.
    QTest::newRow("transparent pixel still hits the picture")
        << QPoint(60, 60) << true << u"pic down L 10,10"_s;
    QTest::newRow("picture's last pixel") << QPoint(89, 89) << true << u"pic down L 39,39"_s;
    QTest::newRow("just outside the picture") << QPoint(90, 90) << true << u"back down L 90,90"_s;
    QTest::newRow("hidden picture lets the pointer through")
        << QPoint(60, 60) << false << u"back down L 60,60"_s;
    QTest::newRow("label on top takes events") << QPoint(120, 105) << true << u"lab down L 20,5"_s;
    QTest::newRow("nothing under the pointer") << QPoint(180, 180) << true << QString();
}

void GraphicControlTest::topmostShownControlGetsEvents() {
    QFETCH(QPoint, pos);
    QFETCH(bool, picShown);
    QFETCH(QString, expected);
    // Hidden before the press, so that the search for the control under the pointer has to pass
    // over it.
    m_pic->setVisible(picShown);
    QTest::mousePress(m_surface, Qt::LeftButton, {}, pos);
    QCOMPARE(m_log, expected.isEmpty() ? QStringList() : QStringList{expected});
}

// While the left button is held, positions stay relative to the pressed picture at (50, 50), even
// outside it: (10, 20) becomes -40,-30 and (180, 190) becomes 130,140. The release lies outside,
// so no click is logged.
void GraphicControlTest::leftPressHoldsPointerUntilRelease() {
    QTest::mousePress(m_surface, Qt::LeftButton, {}, {55, 55});
    QTest::mouseMove(m_surface, {10, 20});
    QTest::mouseRelease(m_surface, Qt::LeftButton, Qt::ShiftModifier, {180, 190});
    QCOMPARE(m_log, (QStringList{u"pic down L 5,5"_s, u"pic move -40,-30"_s,
                                 u"pic up L 130,140 shift"_s}));
    QVERIFY(!m_surface->host().capture());

    // Afterwards the pointer goes by position again.
    m_log.clear();
    QTest::mouseMove(m_surface, {10, 20});
    QCOMPARE(m_log, QStringList{u"back move 10,20"_s});
}

void GraphicControlTest::lostReleaseEndsTheCapture() {
    QTest::mousePress(m_surface, Qt::LeftButton, {}, {55, 55});
    // The release went elsewhere (a system move): the next move comes with no
    // button held and goes by position again.
    QMouseEvent move(QEvent::MouseMove, QPointF(10, 20), m_surface->mapToGlobal(QPointF(10, 20)),
                     Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    // The event is built by hand because its button state must be empty although a press came
    // before. Had the picture still held the pointer, the log would show "pic move -40,-30".
    QApplication::sendEvent(m_surface, &move);
    QCOMPARE(m_log, (QStringList{u"pic down L 5,5"_s, u"back move 10,20"_s}));
    QVERIFY(!m_surface->host().capture());
}

void GraphicControlTest::hiddenControlHoldingPointerGetsRelease() {
    // The control disappears inside its own press handler. Hiding keeps it from being found for
    // new presses, but it must not end the hold already begun.
    connect(m_pic, &GraphicControl::mouseDown, m_pic, [this] { m_pic->hide(); });
    QTest::mousePress(m_surface, Qt::LeftButton, {}, {60, 60});
    QTest::mouseRelease(m_surface, Qt::LeftButton, {}, {60, 60});
    // The release is inside the hidden picture's rectangle, so it clicks too.
    QCOMPARE(m_log, (QStringList{u"pic down L 10,10"_s, u"pic click"_s, u"pic up L 10,10"_s}));
}

void GraphicControlTest::otherButtonsHoldNothing_data() {
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::newRow("right") << Qt::RightButton;
    QTest::newRow("middle") << Qt::MiddleButton;
}

// Without a hold, press and release are each sent by position: the release at (20, 30) goes to the
// background. A held picture would have logged it as -30,-20.
void GraphicControlTest::otherButtonsHoldNothing() {
    QFETCH(Qt::MouseButton, button);
    const QString b = ButtonName(button);
    QTest::mousePress(m_surface, button, {}, {60, 60});
    QVERIFY(!m_surface->host().capture());
    QTest::mouseRelease(m_surface, button, {}, {20, 30});
    QCOMPARE(m_log, (QStringList{u"pic down %1 10,10"_s.arg(b), u"back up %1 20,30"_s.arg(b)}));
}

// A click needs the release inside the picture's rectangle, and it is logged before the release.
// (89, 89) still counts; x = 90 is one past the edge and gives only the release, at 40,10.
void GraphicControlTest::clickComesBeforeReleaseInside_data() {
    QTest::addColumn<QPoint>("release");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("inside") << QPoint(70, 80)
                            << QStringList{u"pic down L 10,10"_s, u"pic click"_s,
                                           u"pic up L 20,30"_s};
    QTest::newRow("last pixel inside")
        << QPoint(89, 89)
        << QStringList{u"pic down L 10,10"_s, u"pic click"_s, u"pic up L 39,39"_s};
    QTest::newRow("just outside") << QPoint(90, 60)
                                  << QStringList{u"pic down L 10,10"_s, u"pic up L 40,10"_s};
    // The picture holds the pointer, so the label under the release gets nothing; the position is
    // 120 - 50 = 70 and 105 - 50 = 55.
    QTest::newRow("above the label")
        << QPoint(120, 105) << QStringList{u"pic down L 10,10"_s, u"pic up L 70,55"_s};
}

void GraphicControlTest::clickComesBeforeReleaseInside() {
    QFETCH(QPoint, release);
    QFETCH(QStringList, expected);
    QTest::mousePress(m_surface, Qt::LeftButton, {}, {60, 60});
    QTest::mouseRelease(m_surface, Qt::LeftButton, {}, release);
    QCOMPARE(m_log, expected);
}

void GraphicControlTest::doubleClickSecondPressBringsNoClick() {
    // The sequence a widget receives from the window system.
    QTest::mouseClick(m_surface, Qt::LeftButton, {}, {60, 60});
    // Adds a single double-click event, which the host reports as an ordinary press; the release
    // that follows is therefore sent separately.
    QTest::mouseDClick(m_surface, Qt::LeftButton, {}, {60, 60});
    QTest::mouseRelease(m_surface, Qt::LeftButton, {}, {60, 60});
    QCOMPARE(m_log, (QStringList{u"pic down L 10,10"_s, u"pic click"_s, u"pic up L 10,10"_s,
                                 u"pic down L 10,10"_s, u"pic up L 10,10"_s}));
}

// The picture is opaque red apart from its two magenta pixels, so blue at (60, 60) and (50, 89)
// can only be the background showing through.
void GraphicControlTest::transparentPictureSkipsKeyColour() {
    QCOMPARE(m_pic->keyColor(), QColor(Qt::magenta));
    const QImage image = render();
    QCOMPARE(image.pixelColor(60, 60), QColor(Qt::blue)); // key-coloured pixel
    QCOMPARE(image.pixelColor(50, 89), QColor(Qt::blue)); // the bottom-left pixel itself
    QCOMPARE(image.pixelColor(61, 60), QColor(Qt::red));
    QCOMPARE(image.pixelColor(89, 50), QColor(Qt::red));

    // With transparency off, the same pixel is drawn in its own colour.
    m_pic->setTransparent(false);
    QCOMPARE(render().pixelColor(60, 60), QColor(Qt::magenta));
}

void GraphicControlTest::hiddenControlIsNotPainted() {
    m_pic->hide();
    const QImage image = render();
    QCOMPARE(image.pixelColor(70, 70), QColor(Qt::blue));
    // (170, 170) lies outside all three controls and shows the surface's own fill.
    QCOMPARE(image.pixelColor(170, 170), m_surface->palette().color(QPalette::Button));
}

void GraphicControlTest::twiceSizePictureIsLoadedOnlyAboveRatio1_data() {
    QTest::addColumn<qreal>("ratio");
    QTest::addColumn<bool>("twice");
    QTest::newRow("1") << 1.0 << false;
    QTest::newRow("1.5") << 1.5 << true;
    QTest::newRow("2") << 2.0 << true;
}

// The loader is called on demand. Setting it loads nothing, painting at ratio 1 loads nothing, and
// the first paint above 1 loads once. The counter is captured by reference, so renders that may
// call the loader have to stay inside this function.
void GraphicControlTest::twiceSizePictureIsLoadedOnlyAboveRatio1() {
    QFETCH(qreal, ratio);
    QFETCH(bool, twice);
    int loads = 0;
    m_pic->setHighDensityLoader([&loads] {
        ++loads;
        return TwiceSizePicture();
    });
    QCOMPARE(loads, 0);
    // The centre of the picture in image pixels: 70, 105 or 140 for the three ratios.
    const QPoint middle = (QPointF(70, 70) * ratio).toPoint();
    QCOMPARE(renderAt(ratio).pixelColor(middle), twice ? QColor(Qt::green) : QColor(Qt::red));
    QCOMPARE(loads, twice ? 1 : 0);
    QCOMPARE(m_pic->highDensityPicture().isNull(), !twice);
    // Loaded once, whatever the number of paints; the control keeps its size.
    renderAt(ratio);
    QCOMPARE(loads, twice ? 1 : 0);
    // The 80x80 picture adds detail only; the auto-sized control keeps the 40x40 size of its
    // normal picture.
    QCOMPARE(m_pic->size(), QSize(40, 40));
    // Even after the twice-size picture was loaded, painting at ratio 1 goes back to the normal
    // red one.
    QCOMPARE(render().pixelColor(70, 70), QColor(Qt::red));
}

// At ratio 2 each pixel of the 80x80 picture lands on exactly one image pixel. That is why the
// yellow pixel at (30, 30) must have a green neighbour at (31, 30), and why the keyed pixels (21,
// 21) and (0, 79) show the blue background.
void GraphicControlTest::twiceSizePictureShowsItsOwnDetailAndKey() {
    m_pic->setHighDensityLoader(TwiceSizePicture);
    const QImage image = renderAt(2);
    const QPoint corner(100, 100); // the control's corner on a screen of ratio 2
    QCOMPARE(image.pixelColor(corner + QPoint(30, 30)), QColor(Qt::yellow));
    QCOMPARE(image.pixelColor(corner + QPoint(31, 30)), QColor(Qt::green));
    QCOMPARE(image.pixelColor(corner + QPoint(21, 21)), QColor(Qt::blue));
    QCOMPARE(image.pixelColor(corner + QPoint(0, 79)), QColor(Qt::blue));
    // The picture's own key pixel (10, 10) covers four screen pixels; the
    // twice-size picture leaves out only the one it keys.
    QCOMPARE(image.pixelColor(corner + QPoint(20, 20)), QColor(Qt::green));
    QCOMPARE(image.pixelColor(corner + QPoint(79, 79)), QColor(Qt::green));
    // The picture ends at 79, so 80 is the first background pixel; the twice-size picture does not
    // spill over the control's rectangle.
    QCOMPARE(image.pixelColor(corner + QPoint(80, 80)), QColor(Qt::blue));

    // Transparency also governs the twice-size picture: switched off, its key pixel is painted
    // magenta.
    m_pic->setTransparent(false);
    QCOMPARE(renderAt(2).pixelColor(corner + QPoint(21, 21)), QColor(Qt::magenta));
}

// The loads column is the total after two renders. A null or wrongly sized result is asked for
// once and not again; a replaced picture drops the loader before it is ever called.
void GraphicControlTest::unusableTwiceSizePictureLeavesThePicture_data() {
    QTest::addColumn<QString>("twice");
    QTest::addColumn<int>("loads");
    QTest::newRow("none") << u"null"_s << 1;
    QTest::newRow("wrong size") << u"small"_s << 1;
    QTest::newRow("picture replaced") << u"replaced"_s << 0;
}

void GraphicControlTest::unusableTwiceSizePictureLeavesThePicture() {
    QFETCH(QString, twice);
    QFETCH(int, loads);
    int calls = 0;
    m_pic->setHighDensityLoader([&] {
        ++calls;
        // The usable size is 80x80 for this control, so the 40x40 image is the wrong-size case. In
        // the "replaced" row the last branch would give a valid picture, but it must not be
        // reached.
        return twice == u"null"_s    ? QImage()
               : twice == u"small"_s ? Filled({40, 40}, Qt::green)
                                     : TwiceSizePicture();
    });
    QColor expected(Qt::red);
    if (twice == u"replaced"_s) {
        // The loader belonged to the earlier picture, and setPicture comes after it. The new
        // picture gets the same key pixel, so only its main colour differs.
        QImage replacement = Filled({40, 40}, Qt::cyan);
        replacement.setPixelColor(0, 39, Qt::magenta);
        m_pic->setPicture(replacement);
        expected = Qt::cyan;
    }
    // Pixel (140, 140) is surface position (70, 70), well inside the picture. The second render
    // shows that a failed load is not repeated.
    QCOMPARE(renderAt(2).pixelColor(140, 140), expected);
    QCOMPARE(renderAt(2).pixelColor(140, 140), expected);
    QCOMPARE(calls, loads);
    QVERIFY(m_pic->highDensityPicture().isNull());
}

// The label takes its width from the text's advance and its height from the font, with its
// top-left corner fixed at (100, 100). The short second text checks that it shrinks as well as
// grows.
void GraphicControlTest::autoSizeLabelFollowsText() {
    QFont font;
    // A size in pixels keeps the text from depending on the screen's resolution setting.
    font.setPixelSize(15);
    m_lab->setFont(font);
    m_lab->setAutoSize(true);
    m_lab->setText(u"1 CHF = 0.604 EUR"_s);
    const QFontMetrics metrics(font);
    QCOMPARE(m_lab->geometry(),
             QRect(100, 100, metrics.horizontalAdvance(u"1 CHF = 0.604 EUR"_s), metrics.height()));
    m_lab->setText(u"1"_s);
    QCOMPARE(m_lab->geometry(),
             QRect(100, 100, metrics.horizontalAdvance(u"1"_s), metrics.height()));
}

void GraphicControlTest::fixedSizeLabelCutsText() {
    QFont font;
    font.setPixelSize(16);
    m_lab->setFont(font);
    m_lab->setColor(Qt::white);
    // Ten wide letters at 16 pixels cannot fit into 20x13, so the text has to be cut both in width
    // and height. Auto-size was not switched on, so setting the text must leave this geometry
    // alone.
    m_lab->setGeometry({100, 100, 20, 13});
    m_lab->setText(u"WWWWWWWWWW"_s);
    QCOMPARE(m_lab->geometry(), QRect(100, 100, 20, 13));

    const QImage image = render();
    const QColor ground = m_surface->palette().color(QPalette::Button);
    bool inked = false;
    // Scans a margin around the cell as well. Any ink outside it would differ from the blue
    // background, or from the surface colour where x is 150 or more.
    for (int y = 95; y < 130; ++y) {
        for (int x = 95; x < 200; ++x) {
            const bool inCell = QRect(100, 100, 20, 13).contains(x, y);
            if (inCell)
                inked = inked || image.pixelColor(x, y) != QColor(Qt::blue);
            else if (x >= 150 || y >= 150)
                QCOMPARE(image.pixelColor(x, y), ground);
            else
                QCOMPARE(image.pixelColor(x, y), QColor(Qt::blue));
        }
    }
    // Guards against passing with no text at all: at least one pixel in the cell must differ from
    // the background.
    QVERIFY(inked);
}

void GraphicControlTest::opaqueLabelFillsWithSurfaceColour() {
    // With no text, the pixel checked can show only the label's fill or what lies behind it.
    m_lab->setText(QString());
    m_lab->setGeometry({100, 100, 30, 20});
    QCOMPARE(render().pixelColor(110, 110), QColor(Qt::blue));
    m_lab->setTransparent(false);
    QCOMPARE(render().pixelColor(110, 110), m_surface->palette().color(QPalette::Button));
}

// The controls are not widgets, so the pointer shape has to appear on the surface. Moving on to
// the background, which has no cursor of its own set, must bring back the arrow.
void GraphicControlTest::cursorFollowsControlUnderPointer() {
    m_pic->setCursor(Qt::PointingHandCursor);
    QTest::mouseMove(m_surface, {60, 60});
    QCOMPARE(m_log, QStringList{u"pic move 10,10"_s});
    QCOMPARE(m_surface->cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseMove(m_surface, {10, 10});
    QCOMPARE(m_surface->cursor().shape(), Qt::ArrowCursor);
}

// The host's return value tells whether a hint was found: true over the picture, false over the
// background, which has none.
void GraphicControlTest::hintOfControlUnderPointer() {
    m_pic->setToolTip(u"Quit"_s);
    const QPoint onPic(60, 60);
    QHelpEvent onPicture(QEvent::ToolTip, onPic, m_surface->mapToGlobal(onPic));
    QVERIFY(m_surface->host().toolTip(onPicture));
    const QPoint onBack(10, 10);
    QHelpEvent onBackground(QEvent::ToolTip, onBack, m_surface->mapToGlobal(onBack));
    QVERIFY(!m_surface->host().toolTip(onBackground));
}

void GraphicControlTest::controlDeletedByItsOwnHandlerLeavesNothingBehind_data() {
    QTest::addColumn<QString>("signal");
    QTest::newRow("press") << u"down"_s;
    QTest::newRow("click") << u"click"_s;
    QTest::newRow("release") << u"up"_s;
}

void GraphicControlTest::controlDeletedByItsOwnHandlerLeavesNothingBehind() {
    QFETCH(QString, signal);
    // Runs inside the signal the picture is emitting, so the host must not touch the control once
    // the signal returns. Clearing the pointer also lets the test verify that the handler ran.
    const auto remove = [this] {
        delete m_pic;
        m_pic = nullptr;
    };
    if (signal == u"down"_s)
        connect(m_pic, &GraphicControl::mouseDown, this, remove);
    else if (signal == u"click"_s)
        connect(m_pic, &GraphicControl::clicked, this, remove);
    else
        connect(m_pic, &GraphicControl::mouseUp, this, remove);
    const QPoint on(60, 60);
    QTest::mousePress(m_surface, Qt::LeftButton, {}, on);
    // The one-pixel move and the release at (61, 61) stay inside the picture, so in the "click"
    // and "release" rows both signals are due. In the "press" row the picture is already gone and
    // these events must not reach it.
    QTest::mouseMove(m_surface, on + QPoint(1, 1));
    QTest::mouseRelease(m_surface, Qt::LeftButton, {}, on + QPoint(1, 1));
    QVERIFY(!m_pic);
    // The background and the label remain: deleting a control also removes it from the host's
    // list.
    QCOMPARE(m_surface->host().controls().size(), std::size_t{2});
    // Events and paints after it reach only what is left.
    m_log.clear();
    // The same spot now belongs to the background, which gets a complete press, click and release,
    // so no hold is left over from the deleted picture.
    QTest::mouseClick(m_surface, Qt::LeftButton, {}, on);
    QCOMPARE(m_log, (QStringList{u"back down L 60,60"_s, u"back click"_s, u"back up L 60,60"_s}));
    QCOMPARE(render().pixelColor(on), QColor(Qt::blue));
}

// Supplies main with a QApplication, which the widgets need; the generated moc file is included
// below because the test class is declared in this source file.
QTEST_MAIN(GraphicControlTest)
#include "GraphicControlTest.moc"
