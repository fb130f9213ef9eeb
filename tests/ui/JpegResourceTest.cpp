#include "ui/JpegResource.h"

#include <cstdio>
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
    void decodesSplashWithoutQtJpegReader();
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

void JpegResourceTest::decodesSplashWithoutQtJpegReader() {
    const QImage splash = LoadJpegResource(u"SPLASH"_s);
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

void JpegResourceTest::missingResource_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message");
    QTest::newRow("unknown name") << u"NOPE"_s << u"Resource NOPE not found"_s;
    QTest::newRow("lower-case splash") << u"splash"_s << u"Resource splash not found"_s;
    QTest::newRow("a folder, not a resource") << u"pictures"_s << u"Resource pictures not found"_s;
}

void JpegResourceTest::missingResource() {
    QFETCH(QString, name);
    QFETCH(QString, message);
    try {
        LoadJpegResource(name);
        QFAIL("no error raised");
    } catch (const ResourceNotFoundError& error) {
        QCOMPARE(QString::fromUtf8(error.what()), message);
    }
}

void JpegResourceTest::brokenData_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("code");
    QTest::newRow("text") << u"NOT_A_JPEG"_s << int(JERR_NO_SOI);
    QTest::newRow("empty") << u"EMPTY_JPEG"_s << int(JERR_INPUT_EMPTY);
    QTest::newRow("markers without an image") << u"NO_IMAGE_JPEG"_s << int(JERR_NO_IMAGE);
}

void JpegResourceTest::brokenData() {
    QFETCH(QString, name);
    QFETCH(int, code);
    try {
        LoadJpegResource(name);
        QFAIL("no error raised");
    } catch (const JpegError& error) {
        QCOMPARE(error.code(), code);
        QCOMPARE(QString::fromUtf8(error.what()), u"JPEG error #%1"_s.arg(code));
    }
}

QTEST_GUILESS_MAIN(JpegResourceTest)
#include "JpegResourceTest.moc"
