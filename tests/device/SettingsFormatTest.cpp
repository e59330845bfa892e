// The settings file's text: what a hostile or hand-edited file does to a load.
#include "parameters/SettingsFormat.h"

#include <QtTest>

#include <string>

using kivo::ParameterTable;
using kivo::ParameterValues;
using kivo::ParseOutcome;
using kivo::SettingsFormat;

// Checks that parse() tolerates harmless differences in layout and refuses damaged text with an
// exact fault message. The rows of parse_data() are mostly small edits of the text format() writes
// for the defaults; Qt Test calls parse() once per row, which compares outcome, fault and the
// caller's values. roundTrip() sends changed values through format() and back. The expected line
// numbers count the lines of the written text, 20 in all, so a line added to the format moves
// them. Registering ParseOutcome as a metatype lets it be a test column.
Q_DECLARE_METATYPE(ParseOutcome)

namespace {

QByteArray validText() { return QByteArray::fromStdString(SettingsFormat::format(ParameterTable::defaults())); }

// Where the text to replace is not found, the result stays valid, so a row expecting a refusal
// fails instead of passing unnoticed.
QByteArray replaced(const QByteArray& before, const QByteArray& after) { return validText().replace(before, after); }

}  // namespace

class SettingsFormatTest : public QObject {
    Q_OBJECT

private slots:
    // A refused text says where: the line and the key, as the trail and
    // kivoctl show it.
    void parse_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<ParseOutcome>("outcome");
        QTest::addColumn<QByteArray>("fault");
        const QByteArray none;
        QTest::newRow("as written") << validText() << ParseOutcome::Ok << none;
        QTest::newRow("CRLF line ends") << replaced("\n", "\r\n") << ParseOutcome::Ok << none;
        QTest::newRow("blanks, comments, empty lines")
            << replaced("VOUT_SET=", "\n# set point\n  VOUT_SET \t=  ") << ParseOutcome::Ok << none;
        QTest::newRow("no last line end") << validText().chopped(1) << ParseOutcome::Ok << none;
        QTest::newRow("empty file") << QByteArray() << ParseOutcome::Malformed << QByteArray("key MODE: missing");
        QTest::newRow("no section") << replaced("[parameters]\n", "") << ParseOutcome::Malformed
                                    << QByteArray("line 2, key MODE: before the [parameters] section");
        QTest::newRow("other section") << replaced("[parameters]", "[colours]") << ParseOutcome::Malformed
                                       << QByteArray("line 2: [colours] is not the [parameters] section");
        QTest::newRow("unclosed section") << replaced("[parameters]", "[parameters") << ParseOutcome::Malformed
                                          << QByteArray("line 2: [parameters is not the [parameters] section");
        QTest::newRow("unknown key") << validText() + "TURBO=1\n" << ParseOutcome::Malformed
                                     << QByteArray("line 21, key TURBO: no parameter of that name");
        QTest::newRow("key in other case") << replaced("VOUT_SET=", "vout_set=") << ParseOutcome::Malformed
                                           << QByteArray("line 4, key vout_set: no parameter of that name");
        QTest::newRow("duplicate key") << validText() + "VOUT_SET=13000\n" << ParseOutcome::Malformed
                                       << QByteArray("line 21, key VOUT_SET: given a second time");
        // A missing key has no line to point to, so the fault names the key alone.
        QTest::newRow("missing key") << replaced("VOUT_SET=12000\n", "") << ParseOutcome::Malformed
                                     << QByteArray("key VOUT_SET: missing");
        QTest::newRow("line without =") << validText() + "VOUT_SET\n" << ParseOutcome::Malformed
                                        << QByteArray("line 21: not NAME=value");
        QTest::newRow("value with junk") << replaced("VOUT_SET=12000", "VOUT_SET=12000mV") << ParseOutcome::Malformed
                                         << QByteArray("line 4, key VOUT_SET: \"12000mV\" is not a valid value");
        QTest::newRow("bits too short") << replaced("CONFIG1=00000111", "CONFIG1=0111") << ParseOutcome::Malformed
                                        << QByteArray("line 18, key CONFIG1: \"0111\" is not a valid value");
        QTest::newRow("value out of range") << replaced("VOUT_SET=12000", "VOUT_SET=99000") << ParseOutcome::OutOfRange
                                            << QByteArray("line 4, key VOUT_SET: 99000 is out of range");
        // A number that parses but lies between two allowed steps counts as out of range, not as
        // malformed.
        QTest::newRow("current between steps") << replaced("IOUT_LIMIT=10800", "IOUT_LIMIT=10000")
                                               << ParseOutcome::OutOfRange
                                               << QByteArray("line 5, key IOUT_LIMIT: 10000 is out of range");
        QTest::newRow("first fault decides") << replaced("MODE=1", "MODE=7") + "TURBO=1\n" << ParseOutcome::OutOfRange
                                             << QByteArray("line 3, key MODE: 7 is out of range");
        // The length of 7 keeps the NUL in the replacement. The fault names no key, unlike that of
        // a bad value.
        QTest::newRow("NUL byte") << replaced("MODE=1", QByteArray("MODE=1\0", 7)) << ParseOutcome::Malformed
                                  << QByteArray("line 3: byte 0x00 is not printable ASCII");
        QTest::newRow("binary junk") << validText() + QByteArray("\x89PNG\x1a\x02", 6) << ParseOutcome::Malformed
                                     << QByteArray("line 21: byte 0x89 is not printable ASCII");
        // The bytes C3 AF are one UTF-8 character; the first is reported, and comment lines are
        // checked like the others.
        QTest::newRow("non-ASCII") << replaced("; Kivo", "; K\xc3\xafvo") << ParseOutcome::Malformed
                                   << QByteArray("line 1: byte 0xC3 is not printable ASCII");
        QTest::newRow("overlong comment") << validText() + "; " + QByteArray(600, 'x') + "\n" << ParseOutcome::Malformed
                                          << QByteArray("line 21: longer than 512 characters");
        // Empty lines are allowed, so only the size of the text can be at fault here.
        QTest::newRow("oversized file") << validText() + QByteArray(70'000, '\n') << ParseOutcome::Malformed
                                        << QByteArray("the file: larger than 65536 bytes");
    }
    void parse() {
        QFETCH(QByteArray, text);
        QFETCH(ParseOutcome, outcome);
        QFETCH(QByteArray, fault);
        ParameterValues values{};
        // The marker -7 fills the table beforehand, so a refused text that still wrote some of its
        // values shows up in the comparison with the copy.
        values.fill(-7);
        const ParameterValues untouched = values;
        std::string said;
        // The size is passed along because a view built from the pointer alone would end at the
        // first NUL and hide the rest from the parser.
        QCOMPARE(SettingsFormat::parse(std::string_view(text.constData(), std::size_t(text.size())), values, &said),
                 outcome);
        QCOMPARE(QByteArray::fromStdString(said), fault);
        if (outcome == ParseOutcome::Ok) QCOMPARE(values[kivo::kVoutSet], 12000);
        else QVERIFY(values == untouched);
    }

    // The chosen voltage, current and mode differ from the defaults (12000, 10800 and 1), so a
    // format() that wrote defaults would fail.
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

// Runs with a QCoreApplication and no display. The moc include has to follow because the Q_OBJECT
// class is defined in this .cpp.
QTEST_GUILESS_MAIN(SettingsFormatTest)
#include "SettingsFormatTest.moc"
