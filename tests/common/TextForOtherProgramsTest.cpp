// Lines written for other programs (the parameter export and the data log)
// are UTF-8, while the texts they are made of are the programs' own
// single-byte strings.
#include "LogFormat.h"
#include "ParameterCsv.h"

#include <QTest>

class TextForOtherProgramsTest : public QObject {
    Q_OBJECT

private slots:
    void linesAreUtf8_data()
    {
        QTest::addColumn<QByteArray>("kind");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("line");
        using B = QByteArray;
        QTest::newRow("export unit in degrees") << B("export") << B("\xb0" "C") << B("[18],T,95,\xc2\xb0" "C\r\n");
        QTest::newRow("export, every upper byte") << B("export") << B("\x80\xe9\xff")
                                                  << B("[18],T,95,\xc2\x80\xc3\xa9\xc3\xbf\r\n");
        QTest::newRow("export, ASCII unchanged") << B("export") << B("mV") << B("[18],T,95,mV\r\n");
        QTest::newRow("log reading with a degree sign")
            << B("log") << B("35.250\xb0") << B("0,08:06:51:51,1,1,1,1,1,35.250\xc2\xb0,00,00,00,00,\n");
        QTest::newRow("log, no valid temperature") << B("log") << B("---") << B("0,08:06:51:51,1,1,1,1,1,---,00,00,00,00,\n");
    }
    void linesAreUtf8()
    {
        QFETCH(QByteArray, kind);
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, line);
        std::string written;
        if (kind == "export") {
            written = ParameterCsvLine(18, "T", "95", text.toStdString());
        } else {
            StatusSnapshot snapshot;
            snapshot.readings.fill("1");
            snapshot.readings[StatusSnapshot::Temp] = text.toStdString();
            std::tm local{};
            local.tm_mday = 8;
            local.tm_hour = 6;
            local.tm_min = 51;
            local.tm_sec = 51;
            written = LogRow(0, local, snapshot, 0, 0);
        }
        QCOMPARE(QByteArray::fromStdString(written), line);
    }
};

QTEST_GUILESS_MAIN(TextForOtherProgramsTest)
#include "TextForOtherProgramsTest.moc"
