// The debug command text read two ways: the debug console's lenient reading,
// which takes whatever sits where a separator goes, and the command line's
// strict one, which sends exactly the bytes typed or nothing.
#include "CommandText.h"

#include <QTest>

namespace {

// The explicit size keeps zero bytes, at which a plain C string would end.
QByteArray bytesOf(const std::vector<unsigned char>& bytes)
{
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

} // namespace

// Runs each table row through both parsers: the lenient column is compared for every row, the
// strict one only where a result is expected.
class CommandTextTest : public QObject {
    Q_OBJECT

private slots:
    void readings_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("lenient");
        QTest::addColumn<QByteArray>("strict");
        QTest::addColumn<QByteArray>("error");
        using B = QByteArray;
        // An empty error text marks the rows that the strict parser must accept.
        const B ok;
        QTest::newRow("blanks") << B("01 02 ff") << B("\x01\x02\xff") << B("\x01\x02\xff") << ok;
        QTest::newRow("colons, commas, dashes") << B("0a:0B,c0-FF") << B("\x0a\x0b\xc0\xff") << B("\x0a\x0b\xc0\xff") << ok;
        QTest::newRow("one byte") << B("7f") << B("\x7f") << B("\x7f") << ok;
        // The lenient reading takes two characters and skips the third, whatever it is: 01, skip
        // 0, then 20, skip 3.
        QTest::newRow("no separators") << B("010203") << B("\x01\x20") << B()
                                       << B("character 3 ('0'): byte 1 must be followed by one separator (a blank, ':', ',' or '-')");
        // The length argument is needed because the expected byte is zero and would otherwise end
        // the string.
        QTest::newRow("not hexadecimal") << B("zz") << B("\x00", 1) << B()
                                         << B("character 1 ('z'): byte 1 takes two hexadecimal digits");
        // After 01 and one skipped blank, the lenient reading takes the pair of a blank and 0 as
        // zero, then skips the 2.
        QTest::newRow("two separators") << B("01  02") << B("\x01\x00", 2) << B()
                                        << B("character 4 (a blank): byte 2 takes two hexadecimal digits");
        QTest::newRow("one digit at the end") << B("01 2") << B("\x01\x02") << B()
                                              << B("byte 2 has only one hexadecimal digit: each byte takes two");
        // The pair of 1 and a blank reads as 01, the 0 is skipped as if it were a separator, and
        // the lone 2 gives 02.
        QTest::newRow("one digit inside") << B("1 02") << B("\x01\x02") << B()
                                          << B("character 2 (a blank): byte 1 takes two hexadecimal digits");
        QTest::newRow("separator at the end") << B("01 ") << B("\x01") << B()
                                              << B("the text ends with a separator: a byte must follow it");
        // The pair is a blank and 0, which reads as zero; the 1 falls where a separator goes and
        // is lost.
        QTest::newRow("separator first") << B(" 01") << B("\x00", 1) << B()
                                         << B("character 1 (a blank): byte 1 takes two hexadecimal digits");
        // The lenient reading accepts a sign and a bare prefix: -1 wraps to ff in a byte, and 0x
        // counts as zero.
        QTest::newRow("sign and prefix") << B("-1 0x") << B("\xff\x00", 2) << B()
                                         << B("character 1 ('-'): byte 1 takes two hexadecimal digits");
        // The strict parser's message shows the tab as a hexadecimal code, while a blank is
        // spelled out as a word.
        QTest::newRow("tab is no separator") << B("01\t02") << B("\x01\x02") << B()
                                             << B("character 3 (\\x09): byte 1 must be followed by one separator (a blank, ':', ',' or '-')");
        QTest::newRow("other separator") << B("01.02") << B("\x01\x02") << B()
                                         << B("character 3 ('.'): byte 1 must be followed by one separator (a blank, ':', ',' or '-')");
        // Both readings give no bytes, but the strict one reports that as an error, not as an
        // empty success.
        QTest::newRow("empty") << B() << B() << B() << B("no bytes to send");
    }
    void readings()
    {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, lenient);
        QFETCH(QByteArray, strict);
        QFETCH(QByteArray, error);
        const std::string_view view(text.constData(), static_cast<std::size_t>(text.size()));
        QCOMPARE(bytesOf(ParseCommandBytes(view)), lenient);
        std::string said;
        // The text passed in starts empty and has to stay so on success, since it is compared with
        // the error column for accepted rows too.
        const std::optional<std::vector<unsigned char>> bytes = ParseStrictCommandBytes(view, said);
        QCOMPARE(QByteArray::fromStdString(said), error);
        // Pins the contract between the two outputs: bytes are returned exactly when no error is
        // expected.
        QCOMPARE(bytes.has_value(), error.isEmpty());
        if (bytes)
            QCOMPARE(bytesOf(*bytes), strict);
    }
};

// The guiless main builds no GUI application, so the test runs without a display.
QTEST_GUILESS_MAIN(CommandTextTest)
#include "CommandTextTest.moc"
