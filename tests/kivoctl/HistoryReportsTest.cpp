// What kivoctl history, trips and events print from the records: gaps said
// and never filled with zeros, no reading left empty, a cut trip standing out.
#include "EventReport.h"
#include "HistoryReport.h"
#include "TripReport.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <cmath>
#include <cstdlib>
#include <ctime>

namespace {

using kivo::HistoryRow;
using kivo::HistoryStep;

// 2026-12-18 13:00:00 in the test's zone.
constexpr int64_t kStart = 1797595200000;

// Gives minimum, average and maximum the same value, so one row serves both the raw reports, which
// show one number per reading, and the per-minute ones, which show three.
kivo::ReadingStats same(double value) { return {value, value, value}; }

// Builds a record whose literals come back as text in the expected reports: state 5 as RUNNING,
// mode 1 as automotive, input flags 0x0b as 11 in the CSV. A changed value here has to be changed
// in those texts too.
HistoryRow rawRow(int64_t wallMs, double vin, bool gapBefore = false)
{
    HistoryRow row;
    row.wallMs = wallMs;
    row.gapBefore = gapBefore;
    row.state = 5;
    row.mode = 1;
    row.inputFlags = 0x0b;
    row.outputFlags = 0x01;
    row.vin = same(vin);
    row.iin = same(2.1);
    row.vout = same(12.0);
    row.iout = same(2.3);
    row.vign = same(13.4);
    row.pout = same(27.6);
    row.vthump = same(0.0);
    // NAN stands for a reading that was not there. The table prints it as ---, the CSV as an empty
    // field and the JSON as null.
    row.temperature = same(NAN);
    return row;
}

// Both numbers of the time pair move on by the same duration, so start, end and durationMs agree.
// An open trip gets an end as well, and the tests for it show that the reports go by the ending
// and not by that time.
kivo::Trip trip(kivo::TripEnd ending, int64_t startMs, int64_t durationMs)
{
    kivo::Trip trip;
    trip.id = 7;
    trip.start = {startMs, 1000};
    trip.end = {startMs + durationMs, 1000 + durationMs};
    trip.durationMs = durationMs;
    trip.crankMinVin = 9.876;
    trip.averageVin = 13.9;
    trip.energyWh = 12.5;
    trip.peakIout = 4.25;
    trip.peakTemperature = 48.0;
    trip.ending = ending;
    return trip;
}

// Text that is no JSON gives a warning with the text and an empty object, so the caller's next
// comparison fails with the cause printed above it. A newline at the end is accepted, but a second
// object behind the first is an error.
QJsonObject jsonLine(const std::string& text)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(text), &error);
    if (error.error != QJsonParseError::NoError)
        qWarning("not JSON: %s", text.c_str());
    return document.object();
}

// The reports end with a newline, so the list has an empty last entry: two JSON lines give a size
// of 3.
QStringList lines(const std::string& text) { return QString::fromStdString(text).split('\n'); }

} // namespace

class HistoryReportsTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this once before the first test. The zone is spelled out as a rule, so the
    // expected times do not depend on the machine's own zone; in this notation CET-1 means one
    // hour ahead of UTC, hence the +01:00 in December.
    void initTestCase()
    {
        qputenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3");
        // Makes the C library take over the changed TZ at once.
        tzset();
    }

    // A gap is a line of its own; a missing temperature is no number.
    void rawTable()
    {
        // The third row follows 59 s after the second and carries the gap flag, so the no-data
        // line is expected just before it and nowhere else.
        const std::vector<HistoryRow> rows = {rawRow(kStart, 13.52), rawRow(kStart + 1000, 13.5),
                                              rawRow(kStart + 60'000, 11.9, true)};
        // The whole text is compared, blanks included, so a changed column width or unit fails
        // here. The degree sign makes the expected text UTF-8.
        QCOMPARE(QString::fromStdString(HistoryTable(rows, HistoryStep::Raw)),
                 QString::fromUtf8(
                     "Time                       State    VIn (V)  IIn (A)  VOut (V)  IOut (A)  VIgn (V)  POut (W)  "
                     "VThump (V)  Temp (\u00b0C)\n"
                     "2026-12-18T13:00:00+01:00  RUNNING   13.520    2.100    12.000     2.300    13.400    27.600  "
                     "     0.000        ---\n"
                     "2026-12-18T13:00:01+01:00  RUNNING   13.500    2.100    12.000     2.300    13.400    27.600  "
                     "     0.000        ---\n"
                     "-- no data: no module, or no recorder running --\n"
                     "2026-12-18T13:01:00+01:00  RUNNING   11.900    2.100    12.000     2.300    13.400    27.600  "
                     "     0.000        ---\n"));
    }

    void minuteTableShowsTheExtremes()
    {
        HistoryRow row = rawRow(kStart, 13.0);
        // Three different numbers per reading, so that a column filled from the wrong one of
        // minimum, average and maximum is noticed.
        row.vin = {9.5, 13.0, 14.1};
        row.iout = {0.1, 2.3, 6.75};
        row.temperature = {30.0, 35.0, 41.5};
        row.state = 42;
        const QStringList text = lines(HistoryTable({row}, HistoryStep::Minute));
        QVERIFY(text[0].startsWith("Per minute: "));
        QVERIFY2(text[1].startsWith("Time  ") && text[1].contains("VIn min (V)") &&
                     text[1].endsWith(QString::fromUtf8("IOut max (A)  Temp max (\u00b0C)")),
                 qPrintable(text[1]));
        // The state has no name: its number.
        const QStringList cells = text[2].split(' ', Qt::SkipEmptyParts);
        // Splitting at blanks drops the padding, so cells can be picked by position. After time
        // and state come the lowest and the average VIn; the last three are the average
        // temperature (35.000), then the peaks of IOut (6.750) and temperature (41.500).
        QCOMPARE(cells.mid(0, 4), (QStringList{"2026-12-18T13:00:00+01:00", "42", "9.500", "13.000"}));
        QCOMPARE(cells.mid(cells.size() - 3), (QStringList{"35.000", "6.750", "41.500"}));
        QVERIFY(lines(HistoryTable({row}, HistoryStep::Hour))[0].startsWith("Per hour: "));
    }

    // The step travels as an int and is cast back to HistoryStep in csv(). The column "second" is
    // the second data row, the one behind the gap.
    void csv_data()
    {
        QTest::addColumn<int>("step");
        QTest::addColumn<QString>("header");
        QTest::addColumn<QString>("second");
        // Seven leading columns and eight readings make 15 fields. The row ends in a comma because
        // the last field, temperature, is empty.
        QTest::newRow("raw") << int(HistoryStep::Raw)
                             << "time,gap_before,state,state_name,mode,input_flag_word,output_flag_word,vin,iin,vout,"
                                "iout,vign,pout,vthump,temperature"
                             << "2026-12-18T13:01:00+01:00,1,5,RUNNING,automotive,11,1,11.900,2.100,12.000,2.300,13.400,"
                                "27.600,0.000,";
        // Each reading takes three columns here, so there are 7 + 8 * 3 = 31 fields, and the
        // missing temperature leaves three empty ones at the end.
        QTest::newRow("per minute")
            << int(HistoryStep::Minute)
            << "time,gap_before,state,state_name,mode,input_flag_word,output_flag_word,vin_min,vin_avg,vin_max,iin_min,"
               "iin_avg,iin_max,vout_min,vout_avg,vout_max,iout_min,iout_avg,iout_max,vign_min,vign_avg,vign_max,"
               "pout_min,pout_avg,pout_max,vthump_min,vthump_avg,vthump_max,temperature_min,temperature_avg,"
               "temperature_max"
            << "2026-12-18T13:01:00+01:00,1,5,RUNNING,automotive,11,1,11.900,11.900,11.900,2.100,2.100,2.100,12.000,"
               "12.000,12.000,2.300,2.300,2.300,13.400,13.400,13.400,27.600,27.600,27.600,0.000,0.000,0.000,,,";
    }
    // The gap is a column of its own; no reading is an empty field, not 0.
    void csv()
    {
        QFETCH(int, step);
        QFETCH(QString, header);
        QFETCH(QString, second);
        const QStringList text =
            lines(HistoryCsv({rawRow(kStart, 13.5), rawRow(kStart + 60'000, 11.9, true)}, HistoryStep(step)));
        // Header, two rows and the empty text after the last newline make 4. The gap adds no line
        // of its own here, unlike in the table.
        QCOMPARE(text.size(), 4);
        QCOMPARE(text[0], header);
        QCOMPARE(text[2], second);
        QCOMPARE(text[3], QString());
    }

    void jsonLines()
    {
        HistoryRow row = rawRow(kStart, 13.5, true);
        // The average differs from both extremes, which shows that a raw line carries the average:
        // 13.0 and neither 9.5 nor 14.1.
        row.vin = {9.5, 13.0, 14.1};
        const std::string raw = HistoryJsonLines({row, rawRow(kStart + 1000, 13.5)}, HistoryStep::Raw);
        QCOMPARE(lines(raw).size(), 3);
        const QJsonObject first = jsonLine(lines(raw)[0].toStdString());
        QCOMPARE(first["time"].toString(), QString("2026-12-18T13:00:00+01:00"));
        QCOMPARE(first["time_ms"].toInteger(), kStart);
        QCOMPARE(first["gap_before"].toBool(), true);
        QCOMPARE(first["state_name"].toString(), QString("RUNNING"));
        QCOMPARE(first["mode"].toString(), QString("automotive"));
        QCOMPARE(first["readings"]["vin"].toDouble(), 13.0);
        // A key that is absent would be undefined and not null, so this also proves that the key
        // is there.
        QVERIFY(first["readings"]["temperature"].isNull());
        QCOMPARE(jsonLine(lines(raw)[1].toStdString())["gap_before"].toBool(), false);

        // The same row per minute: each reading becomes an object of min, avg and max, and a
        // missing reading keeps that object with nulls inside.
        const QJsonObject minute = jsonLine(HistoryJsonLines({row}, HistoryStep::Minute));
        QCOMPARE(minute["readings"]["vin"].toObject(),
                 (QJsonObject{{"min", 9.5}, {"avg", 13.0}, {"max", 14.1}}));
        QVERIFY(minute["readings"]["temperature"]["max"].isNull());
    }

    // A cut is marked and in capitals, and counted below; an open trip has
    // no end yet.
    void tripTable()
    {
        // The durations cover hours, minutes and seconds: 42 * 60,000 + 10,000 ms is 0:42:10, and
        // 65,000 ms is 0:01:05. The starts lie one hour apart.
        const std::vector<kivo::Trip> trips = {
            trip(kivo::TripEnd::Clean, kStart, 42 * 60'000 + 10'000), trip(kivo::TripEnd::Cut, kStart + 3'600'000, 65'000),
            trip(kivo::TripEnd::Open, kStart + 7'200'000, 5'000)};
        // The open trip's record does hold an end, 5 s after its start, yet the table must print
        // "-" for it.
        QCOMPARE(QString::fromStdString(TripTable(trips)),
                 QString::fromUtf8(
                     "   Start                      Duration  Crank VIn min (V)  VIn avg (V)  Energy (Wh)  IOut max (A)  "
                     "Temp max (\u00b0C)  End                        Ending\n"
                     "   2026-12-18T13:00:00+01:00   0:42:10              9.876       13.900       12.500         4.250  "
                     "       48.000  2026-12-18T13:42:10+01:00  clean\n"
                     "!  2026-12-18T14:00:00+01:00   0:01:05              9.876       13.900       12.500         4.250  "
                     "       48.000  2026-12-18T14:01:05+01:00  CUT\n"
                     "   2026-12-18T15:00:00+01:00   0:00:05              9.876       13.900       12.500         4.250  "
                     "       48.000  -                          open\n"
                     "3 trips, 1 CUT (marked !: the output went off while the computer still drew current), 1 still "
                     "open\n"));
        // Entry 2 is the summary, after the header and one row. It has its own wording for a
        // single trip and for no cut.
        QCOMPARE(QString::fromStdString(TripTable({trips[0]})).split('\n').value(2), QString("1 trip, none cut"));
    }

    void tripJson()
    {
        kivo::Trip open = trip(kivo::TripEnd::Open, kStart, 5'500);
        // A trip can lack a single value; it must come out as null and not as a number.
        open.crankMinVin = NAN;
        const QStringList text = lines(TripJsonLines({trip(kivo::TripEnd::Cut, kStart, 65'000), open}));
        QCOMPARE(text.size(), 3);
        const QJsonObject cut = jsonLine(text[0].toStdString());
        // A fixed number of keys, so one added to or dropped from the JSON has to be changed here
        // as well.
        QCOMPARE(cut.keys().size(), 12);
        QCOMPARE(cut["ending"].toString(), QString("cut"));
        QCOMPARE(cut["end"].toString(), QString("2026-12-18T13:01:05+01:00"));
        // Milliseconds become seconds with their fraction kept: 65,000 gives 65.0, and 5,500 in
        // the open trip gives 5.5.
        QCOMPARE(cut["duration_s"].toDouble(), 65.0);
        QCOMPARE(cut["energy_wh"].toDouble(), 12.5);
        const QJsonObject running = jsonLine(text[1].toStdString());
        QCOMPARE(running["ending"].toString(), QString("open"));
        QVERIFY(running["end"].isNull() && running["end_ms"].isNull() && running["crank_min_vin"].isNull());
        QCOMPARE(running["duration_s"].toDouble(), 5.5);
    }

    // Without a module there are no readings to show, only what happened.
    void eventLines()
    {
        kivo::StoredEvent state{12, {kivo::EventKind::State, {}, "IDLE -> IGN_WAIT"}};
        // The 250 ms show the difference between the two forms: the printed line stops at whole
        // seconds, while time_ms in the JSON keeps them.
        state.event.sample.at = {kStart + 250, 5};
        // This event has a connection and readings. The module-gone event below leaves these
        // fields as constructed, and its line and JSON then show none.
        state.event.sample.connection = 1;
        state.event.sample.state = 2;
        state.event.sample.mode = 1;
        state.event.sample.vin = 12.41;
        state.event.sample.iout = 0.02;
        state.event.sample.temperature = 31.0;
        QCOMPARE(QString::fromStdString(EventLine(state)),
                 QString::fromUtf8("2026-12-18T13:00:00+01:00  state           IDLE -> IGN_WAIT  (VIn 12.410 V, IOut "
                                   "0.020 A, Temp 31.000 \u00b0C)\n"));
        const QJsonObject json = jsonLine(EventJsonLine(state));
        QCOMPARE(json["id"].toInteger(), 12);
        QCOMPARE(json["time_ms"].toInteger(), kStart + 250);
        QCOMPARE(json["kind"].toString(), QString("state"));
        QCOMPARE(json["detail"].toString(), QString("IDLE -> IGN_WAIT"));
        QCOMPARE(json["state_name"].toString(), QString("IGN_WAIT"));
        QCOMPARE(json["readings"]["vin"].toDouble(), 12.41);

        // With an empty detail and no readings the line ends right after the kind, without
        // trailing blanks.
        kivo::StoredEvent gone{13, {kivo::EventKind::ModuleGone, {}, ""}};
        gone.event.sample.at = {kStart + 1000, 6};
        QCOMPARE(QString::fromStdString(EventLine(gone)),
                 QString("2026-12-18T13:00:01+01:00  module-gone\n"));
        const QJsonObject goneJson = jsonLine(EventJsonLine(gone));
        QVERIFY(goneJson["state"].isNull());
        // The count comes first because the loop below would pass without a single check on an
        // empty object.
        QCOMPARE(goneJson["readings"].toObject().size(), 8);
        for (const QJsonValue& reading : goneJson["readings"].toObject())
            QVERIFY(reading.isNull());
    }
};

// Runs the tests with a QCoreApplication, so no display is needed. The moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(HistoryReportsTest)
#include "HistoryReportsTest.moc"
