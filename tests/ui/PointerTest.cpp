#include <QTest>
class PointerTest : public QObject {
    Q_OBJECT
};
QTEST_MAIN(PointerTest)
#include "PointerTest.moc"
