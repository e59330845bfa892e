// A hook's output cut into journal lines: whole lines across reads, the last
// unfinished one, long lines and long runs capped.
#include "HookOutput.h"

#include <QTest>

using kivo::HookOutput;

namespace {

QStringList Lines(const QStringList& chunks)
{
    HookOutput output;
    QStringList lines;
    for (const QString& chunk : chunks) {
        for (const std::string& line : output.take(chunk.toStdString()))
            lines << QString::fromStdString(line);
    }
    for (const std::string& line : output.finish())
        lines << QString::fromStdString(line);
    return lines;
}

QStringList Numbered(int count)
{
    QStringList lines;
    for (int i = 1; i <= count; ++i)
        lines << QString::number(i);
    return lines;
}

} // namespace

class HookOutputTest : public QObject {
    Q_OBJECT

private slots:
    void lines_data()
    {
        const int most = HookOutput::kMaxLines;
        const QString longest(HookOutput::kMaxLineBytes, 'x');
        // An odd count of bytes, then two-byte characters: one straddles the cut.
        const QString odd(HookOutput::kMaxLineBytes / 2 - 1, 'a');
        const QString umlauts = odd + QString(HookOutput::kMaxLineBytes / 2, QChar(0xE4));
        QTest::addColumn<QStringList>("chunks");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("lines") << QStringList{"one\ntwo\n"} << QStringList{"one", "two"};
        QTest::newRow("a line across reads") << QStringList{"o", "ne\ntw", "o\n"} << QStringList{"one", "two"};
        QTest::newRow("no newline at the end") << QStringList{"one\ntwo"} << QStringList{"one", "two"};
        QTest::newRow("empty lines stay") << QStringList{"\n\nx\n"} << QStringList{"", "", "x"};
        QTest::newRow("nothing") << QStringList{} << QStringList{};
        QTest::newRow("longest line whole") << QStringList{longest + "\n"} << QStringList{longest};
        QTest::newRow("longer line cut") << QStringList{longest + "yz\nnext\n"}
                                         << QStringList{longest + " [...]", "next"};
        QTest::newRow("cut before a whole character")
            << QStringList{umlauts + "\n"}
            << QStringList{odd + QString(HookOutput::kMaxLineBytes / 4, QChar(0xE4)) + " [...]"};
        QTest::newRow("as many lines as allowed") << QStringList{Numbered(most).join('\n')} << Numbered(most);
        QTest::newRow("the rest counted")
            << QStringList{Numbered(most + 7).join('\n') + "\n"}
            << (Numbered(most) << "(7 more lines not logged)");
        QTest::newRow("one more")
            << QStringList{Numbered(most + 1).join('\n')} << (Numbered(most) << "(1 more line not logged)");
    }

    void lines()
    {
        QFETCH(QStringList, chunks);
        QFETCH(QStringList, lines);
        QCOMPARE(Lines(chunks), lines);
    }
};

QTEST_APPLESS_MAIN(HookOutputTest)
#include "HookOutputTest.moc"
