// The settings file's text: what a hostile or hand-edited file does to a load.
#include "SettingsFormat.h"

#include <QtTest>

#include <string>

using kivo::ParameterTable;
using kivo::ParameterValues;
using kivo::ParseOutcome;
using kivo::SettingsFormat;

Q_DECLARE_METATYPE(ParseOutcome)

namespace {

QByteArray validText() { return QByteArray::fromStdString(SettingsFormat::format(ParameterTable::defaults())); }

QByteArray replaced(const QByteArray& before, const QByteArray& after) { return validText().replace(before, after); }

}  // namespace

class SettingsFormatTest : public QObject {
    Q_OBJECT

private slots:
    void parse_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<ParseOutcome>("outcome");
        QTest::newRow("as written") << validText() << ParseOutcome::Ok;
        QTest::newRow("CRLF line ends") << replaced("\n", "\r\n") << ParseOutcome::Ok;
        QTest::newRow("blanks, comments, empty lines")
            << replaced("VOUT_SET=", "\n# set point\n  VOUT_SET \t=  ") << ParseOutcome::Ok;
        QTest::newRow("no last line end") << validText().chopped(1) << ParseOutcome::Ok;
        QTest::newRow("empty file") << QByteArray() << ParseOutcome::Malformed;
        QTest::newRow("no section") << replaced("[parameters]\n", "") << ParseOutcome::Malformed;
        QTest::newRow("other section") << replaced("[parameters]", "[colours]") << ParseOutcome::Malformed;
        QTest::newRow("unclosed section") << replaced("[parameters]", "[parameters") << ParseOutcome::Malformed;
        QTest::newRow("unknown key") << validText() + "TURBO=1\n" << ParseOutcome::Malformed;
        QTest::newRow("key in other case") << replaced("VOUT_SET=", "vout_set=") << ParseOutcome::Malformed;
        QTest::newRow("duplicate key") << validText() + "VOUT_SET=13000\n" << ParseOutcome::Malformed;
        QTest::newRow("missing key") << replaced("VOUT_SET=12000\n", "") << ParseOutcome::Malformed;
        QTest::newRow("line without =") << validText() + "VOUT_SET\n" << ParseOutcome::Malformed;
        QTest::newRow("value with junk") << replaced("VOUT_SET=12000", "VOUT_SET=12000mV") << ParseOutcome::Malformed;
        QTest::newRow("bits too short") << replaced("CONFIG1=00000111", "CONFIG1=0111") << ParseOutcome::Malformed;
        QTest::newRow("value out of range") << replaced("VOUT_SET=12000", "VOUT_SET=99000") << ParseOutcome::OutOfRange;
        QTest::newRow("current between steps") << replaced("IOUT_LIMIT=10800", "IOUT_LIMIT=10000")
                                               << ParseOutcome::OutOfRange;
        QTest::newRow("first fault decides") << replaced("MODE=1", "MODE=7") + "TURBO=1\n" << ParseOutcome::OutOfRange;
        QTest::newRow("NUL byte") << replaced("MODE=1", QByteArray("MODE=1\0", 7)) << ParseOutcome::Malformed;
        QTest::newRow("binary junk") << validText() + QByteArray("\x89PNG\x1a\x02", 6) << ParseOutcome::Malformed;
        QTest::newRow("non-ASCII") << replaced("; Kivo", "; K\xc3\xafvo") << ParseOutcome::Malformed;
        QTest::newRow("overlong comment") << validText() + "; " + QByteArray(600, 'x') + "\n" << ParseOutcome::Malformed;
        QTest::newRow("oversized file") << validText() + QByteArray(70'000, '\n') << ParseOutcome::Malformed;
    }
    void parse() {
        QFETCH(QByteArray, text);
        QFETCH(ParseOutcome, outcome);
        ParameterValues values{};
        values.fill(-7);
        const ParameterValues untouched = values;
        QCOMPARE(SettingsFormat::parse(std::string_view(text.constData(), std::size_t(text.size())), values), outcome);
        if (outcome == ParseOutcome::Ok) QCOMPARE(values[kivo::kVoutSet], 12000);
        else QVERIFY(values == untouched);
    }

    void roundTrip() {
        ParameterValues chosen = ParameterTable::defaults();
        chosen[kivo::kVoutSet] = 13300;
        chosen[kivo::kIoutLimit] = 37680;
        chosen[kivo::kConfig2] = 0x81;
        chosen[kivo::kMode] = 0;
        ParameterValues read{};
        QCOMPARE(SettingsFormat::parse(SettingsFormat::format(chosen), read), ParseOutcome::Ok);
        QVERIFY(read == chosen);
    }
};

QTEST_GUILESS_MAIN(SettingsFormatTest)
#include "SettingsFormatTest.moc"
