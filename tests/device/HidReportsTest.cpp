// Link frames in 64-byte HID reports: any frame survives the trip, and a
// broken report sequence drops the frame without losing the next one.
#include "protocol/HidReports.h"
#include "protocol/UsbId.h"

#include <QtTest>

namespace hid = kivo::hid;

using Reports = QList<QByteArray>;

namespace {

// The bytes step by 13 and repeat after 256, so the 61-byte pieces of a frame differ: the first
// starts with 5, the second with 61 * 13 + 5 = 798, which is 30 in a byte. Pieces joined in the
// wrong order would fail the comparison in roundTrip.
std::vector<uint8_t> bytes(int size) {
    std::vector<uint8_t> frame;
    for (int i = 0; i < size; ++i) frame.push_back(static_cast<uint8_t>(i * 13 + 5));
    return frame;
}

// The reports become byte arrays so that the rows below can change, shorten or lengthen single
// ones.
Reports reportsOf(int size) {
    Reports reports;
    for (const hid::Report& report : hid::split(bytes(size))) {
        reports.append(QByteArray(reinterpret_cast<const char*>(report.data()), qsizetype(report.size())));
    }
    return reports;
}

// The sizes of the frames the assembler gives back, fed the reports in order.
QList<int> assemble(const Reports& reports) {
    // One assembler takes the whole list, so what a broken report leaves behind can affect the
    // reports after it.
    hid::ReportAssembler assembler;
    QList<int> frames;
    for (const QByteArray& report : reports) {
        const auto frame = assembler.feed(reinterpret_cast<const uint8_t*>(report.constData()), std::size_t(report.size()));
        if (frame) frames.append(int(frame->size()));
    }
    return frames;
}

}  // namespace

class HidReportsTest : public QObject {
    Q_OBJECT

private slots:
    void roundTrip_data() {
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("reports");
        QTest::newRow("smallest frame") << 5 << 1;
        QTest::newRow("one full report") << 61 << 1;
        // A 64-byte report has 3 bytes in front and room for 61 of the frame. 62 bytes thus need a
        // second report for the last one, and 517 need nine: eight full ones (488) and 29 bytes
        // more.
        QTest::newRow("one byte over") << 62 << 2;
        QTest::newRow("largest frame") << 517 << 9;
    }
    void roundTrip() {
        QFETCH(int, size);
        QFETCH(int, reports);
        const Reports split = reportsOf(size);
        QCOMPARE(split.size(), reports);
        for (int place = 0; place < reports; ++place) {
            const QByteArray& report = split[place];
            QCOMPARE(report.size(), 64);
            QCOMPARE(uint8_t(report[0]), hid::kReportId);
            // The second byte holds the place, counted from 0, with 0x80 added while more reports
            // follow. For 62 bytes that gives 0x80 and then 0x01, with counts of 61 and 1 in the
            // third byte.
            QCOMPARE(uint8_t(report[1]), uint8_t(place | (place + 1 < reports ? 0x80 : 0)));
            QCOMPARE(int(uint8_t(report[2])), std::min(61, size - place * 61));
        }
        hid::ReportAssembler assembler;
        std::optional<std::vector<uint8_t>> frame;
        // Each feed overwrites the result, so the frame has to come from the last report.
        for (const hid::Report& report : hid::split(bytes(size))) frame = assembler.feed(report.data(), report.size());
        QVERIFY(frame);
        QVERIFY(*frame == bytes(size));
    }

    // Uncut, 600 bytes would need ten reports, as nine hold 549.
    void splitCutsOversizedFrame() { QCOMPARE(reportsOf(600).size(), int(hid::kMaxReports)); }

    void brokenSequences_data() {
        QTest::addColumn<Reports>("reports");
        QTest::addColumn<QList<int>>("frames");
        const Reports two = reportsOf(100);
        const Reports one = reportsOf(20);
        // The changed reports are copies, so one[0] stays whole and can end the rows as the good
        // frame that must still arrive.
        QByteArray wrongId = one[0];
        wrongId[0] = char(0x02);
        QByteArray noBytes = one[0];
        noBytes[2] = char(0);
        QByteArray tooManyBytes = one[0];
        tooManyBytes[2] = char(62);
        // Ten reports whose places run on without a gap: the ninth gets the mark for more to come
        // (0x88), and a copy of it becomes the tenth and last (0x09). The sequence is refused for
        // its length, not for a wrong place.
        Reports tenReports = reportsOf(517);
        QByteArray ninth = tenReports.takeLast();
        ninth[1] = char(0x88);
        tenReports.append(ninth);
        QByteArray tenth = ninth;
        tenth[1] = char(0x09);
        tenReports.append(tenth);
        QTest::newRow("whole") << two << QList<int>{100};
        // The report at place 1 has no start and is dropped; the one at place 0 then starts a
        // frame that is never finished.
        QTest::newRow("second report first") << Reports{two[1], two[0]} << QList<int>{};
        // A report at place 0 starts afresh, so the second copy replaces the first and the frame
        // still comes out as 100 bytes.
        QTest::newRow("first report twice") << Reports{two[0], two[0], two[1]} << QList<int>{100};
        // A repeated or earlier place is refused, not taken into the frame.
        const Reports three = reportsOf(150);
        QTest::newRow("whole, three reports") << three << QList<int>{150};
        // After the repeated place the frame is given up: the report at place 2 must not complete
        // it, and one[0] starts the next.
        QTest::newRow("a report repeated (0,1,1,2)") << Reports{three[0], three[1], three[1], three[2], one[0]}
                                                     << QList<int>{20};
        QTest::newRow("a report skipped, then back (0,2,1)") << Reports{three[0], three[2], three[1], one[0]}
                                                             << QList<int>{20};
        QTest::newRow("second report missing") << Reports{two[0], one[0]} << QList<int>{20};
        // The second report holds 3 + 39 = 42 bytes, so 40 is short even of the bytes it counts.
        QTest::newRow("short report") << Reports{two[0], two[1].left(40), one[0]} << QList<int>{20};
        QTest::newRow("oversized report") << Reports{two[0], two[1] + QByteArray(8, '\0'), one[0]} << QList<int>{20};
        QTest::newRow("empty report") << Reports{QByteArray(), one[0]} << QList<int>{20};
        QTest::newRow("wrong report id") << Reports{wrongId, one[0]} << QList<int>{20};
        QTest::newRow("no frame bytes") << Reports{noBytes, one[0]} << QList<int>{20};
        QTest::newRow("count past the report") << Reports{tooManyBytes, one[0]} << QList<int>{20};
        QTest::newRow("more than nine reports") << tenReports + one << QList<int>{20};
        // Nine full reports carry 549 bytes, more than the largest frame of 517. Setting the last
        // count to 61 makes the ninth full whatever split() put there.
        Reports nineFull = reportsOf(9 * 61);
        nineFull.last()[2] = char(61);
        QTest::newRow("nine full reports") << nineFull + one << QList<int>{20};
    }
    void brokenSequences() {
        QFETCH(Reports, reports);
        QFETCH(QList<int>, frames);
        QCOMPARE(assemble(reports), frames);
    }

    // The id has the form bus:vendor:product in hex. Vendor and product are compared as numbers,
    // so leading zeros don't matter, and the bus may have another value but must be present.
    void moduleHidId_data() {
        QTest::addColumn<QByteArray>("hidId");
        QTest::addColumn<bool>("module");
        QTest::newRow("usb") << QByteArray("0003:00001209:00000001") << true;
        QTest::newRow("short fields") << QByteArray("3:1209:1") << true;
        QTest::newRow("other bus") << QByteArray("0005:00001209:00000001") << true;
        QTest::newRow("other product") << QByteArray("0003:00001209:00000002") << false;
        QTest::newRow("other vendor") << QByteArray("0003:0000046D:00000001") << false;
        QTest::newRow("field missing") << QByteArray("00001209:00000001") << false;
        QTest::newRow("not hex") << QByteArray("0003:0000120G:00000001") << false;
        // A hex reader that stops at the first other character would accept this id, so the whole
        // field has to be checked.
        QTest::newRow("trailing junk") << QByteArray("0003:00001209:00000001x") << false;
        QTest::newRow("empty") << QByteArray() << false;
    }
    void moduleHidId() {
        QFETCH(QByteArray, hidId);
        QFETCH(bool, module);
        QCOMPARE(kivo::usb::isModuleHidId(std::string_view(hidId.constData(), std::size_t(hidId.size()))), module);
    }
};

QTEST_GUILESS_MAIN(HidReportsTest)
#include "HidReportsTest.moc"
