#include "ui/JpegResource.h"

#include <cstdio>
#include <functional>
#include <jerror.h>

#include <jpeglib.h>

#include <QCoreApplication>
#include <QImageReader>
#include <QTest>

#include "ui/ResourceErrors.h"

using namespace Qt::Literals::StringLiterals;
using namespace ui;

class JpegResourceTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void decodesSplashWithoutQtJpegReader_data();
    void decodesSplashWithoutQtJpegReader();
    void prefetchIsTakenOnce();
    void missingResource_data();
    void missingResource();
    void brokenData_data();
    void brokenData();
};

void JpegResourceTest::initTestCase() {
    Q_INIT_RESOURCE(resources);
    // No image plugins at all: Qt's JPEG reader cannot be what decodes.
    QCoreApplication::setLibraryPaths({});
    QVERIFY(!QImageReader::supportedImageFormats().contains("jpg"));
}

namespace {

// Each case runs twice: decoded by the call itself, and decoded beforehand on
// another thread, whose picture or error the call must hand over unchanged.
void AddWays(const char* name, const std::function<void(QTestData&)>& columns) {
    for (const bool prefetched : {false, true}) {
        QTestData& row = QTest::addRow("%s, %s", name,
                                       prefetched ? "decoded on another thread" : "decoded here");
        columns(row);
        row << prefetched;
    }
}

QImage Load(const QString& name, bool prefetched) {
    if (prefetched)
        PrefetchJpegResource(name);
    return LoadJpegResource(name);
}

} // namespace

void JpegResourceTest::decodesSplashWithoutQtJpegReader_data() {
    QTest::addColumn<bool>("prefetched");
    AddWays("splash", [](QTestData&) {});
}

void JpegResourceTest::decodesSplashWithoutQtJpegReader() {
    QFETCH(bool, prefetched);
    const QImage splash = Load(u"SPLASH"_s, prefetched);
    QCOMPARE(splash.size(), QSize(800, 600));
    QCOMPARE(splash.format(), QImage::Format_RGB888);
    QCOMPARE(splash.depth(), 24);

    // The white surround and the navy card, as the artwork draws them.
    for (const QPoint corner : {QPoint(1, 1), QPoint(798, 1), QPoint(798, 598)}) {
        const QColor surround = splash.pixelColor(corner);
        QVERIFY2(surround.red() > 235 && surround.green() > 235 && surround.blue() > 235,
                 qPrintable(surround.name()));
    }
    const QColor card = splash.pixelColor(20, 150);
    QVERIFY2(card.blue() > card.red() + 30 && card.value() < 160, qPrintable(card.name()));
}

// A decode started on another thread serves one call of its own name only;
// the next call decodes again, and a call of another name is not given it.
void JpegResourceTest::prefetchIsTakenOnce() {
    PrefetchJpegResource(u"SPLASH"_s);
    QVERIFY_THROWS_EXCEPTION(JpegError, LoadJpegResource(u"NOT_A_JPEG"_s));
    const QImage first = LoadJpegResource(u"SPLASH"_s);
    const QImage second = LoadJpegResource(u"SPLASH"_s);
    QCOMPARE(first.size(), QSize(800, 600));
    QCOMPARE(second, first);
}

void JpegResourceTest::missingResource_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("prefetched");
    AddWays("unknown name",
            [](QTestData& row) { row << u"NOPE"_s << u"Resource NOPE not found"_s; });
    AddWays("lower-case splash",
            [](QTestData& row) { row << u"splash"_s << u"Resource splash not found"_s; });
    AddWays("a folder, not a resource",
            [](QTestData& row) { row << u"pictures"_s << u"Resource pictures not found"_s; });
}

// The error is raised by the call that takes the picture, never earlier.
void JpegResourceTest::missingResource() {
    QFETCH(QString, name);
    QFETCH(QString, message);
    QFETCH(bool, prefetched);
    try {
        Load(name, prefetched);
        QFAIL("no error raised");
    } catch (const ResourceNotFoundError& error) {
        QCOMPARE(QString::fromUtf8(error.what()), message);
    }
}

void JpegResourceTest::brokenData_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("prefetched");
    AddWays("text", [](QTestData& row) { row << u"NOT_A_JPEG"_s << int(JERR_NO_SOI); });
    AddWays("empty", [](QTestData& row) { row << u"EMPTY_JPEG"_s << int(JERR_INPUT_EMPTY); });
    AddWays("markers without an image",
            [](QTestData& row) { row << u"NO_IMAGE_JPEG"_s << int(JERR_NO_IMAGE); });
}

void JpegResourceTest::brokenData() {
    QFETCH(QString, name);
    QFETCH(int, code);
    QFETCH(bool, prefetched);
    try {
        Load(name, prefetched);
        QFAIL("no error raised");
    } catch (const JpegError& error) {
        QCOMPARE(error.code(), code);
        QCOMPARE(QString::fromUtf8(error.what()), u"JPEG error #%1"_s.arg(code));
    }
}

QTEST_GUILESS_MAIN(JpegResourceTest)
#include "JpegResourceTest.moc"
