// kivoResultText as a caller of the library uses it: words for each final
// state, and "unknown error" for every other int, also one that would name a
// final state once cut to a byte.
#include "kivo/kivolib.h"

#include <QtTest>

class ResultTextTest : public QObject {
    Q_OBJECT

private slots:
    void words_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("words");
        QTest::newRow("done") << int(KIVO_TRANSFER_OK) << "done";
        QTest::newRow("first error") << int(KIVO_ERR_NO_MODULE) << "no module, or it went away";
        QTest::newRow("last error") << int(KIVO_ERR_CHANGED) << "changed meanwhile by another program";
        QTest::newRow("progress") << 0 << "unknown error";
        QTest::newRow("last progress") << 99 << "unknown error";
        QTest::newRow("after the last error") << 110 << "unknown error";
        QTest::newRow("top of a byte") << 255 << "unknown error";
        QTest::newRow("done plus 256") << KIVO_TRANSFER_OK + 256 << "unknown error";
        QTest::newRow("negative, a byte away from done") << KIVO_TRANSFER_OK - 256 << "unknown error";
    }
    void words() {
        QFETCH(int, code);
        QFETCH(QString, words);
        QCOMPARE(QString::fromUtf8(kivoResultText(code)), words);
    }
};

QTEST_APPLESS_MAIN(ResultTextTest)
#include "ResultTextTest.moc"
