// A driven clock, samples and a look into the database file for the history
// tests.
#ifndef KIVO_TEST_HISTORYFIXTURE_H
#define KIVO_TEST_HISTORYFIXTURE_H

#include "HistoryRecords.h"
#include "SqliteConnection.h"

#include <sqlite3.h>

#include <QByteArray>
#include <QFile>
#include <QString>

namespace kivo::test {

constexpr int64_t kJune2026Ms = 1780272000000; // 2026-06-01 00:00 UTC
constexpr int64_t kSecond = 1000;
constexpr int64_t kMinute = 60 * kSecond;
constexpr int64_t kHour = 60 * kMinute;

// Both clocks move together; step() moves the wall clock alone, as NTP does.
struct DrivenClock {
    Instant now{kJune2026Ms, 5 * kSecond};
    void advance(int64_t ms) { now.wallMs += ms; now.monoMs += ms; }
    void step(int64_t ms) { now.wallMs += ms; }
};

inline ModuleSample sampleAt(const Instant& at, double vin = 12.0, int32_t state = 7)
{
    ModuleSample sample;
    sample.at = at;
    sample.connection = 1;
    sample.mode = 0;
    sample.state = state;
    sample.inputFlags = 0x0101;
    sample.outputFlags = 0x0010;
    sample.vin = vin;
    sample.iin = 1.5;
    sample.vout = 12.0;
    sample.iout = 1.25;
    sample.pout = 15.0;
    sample.vign = 11.9;
    sample.vthump = 0.0;
    sample.temperature = 35.5;
    return sample;
}

inline Event eventAt(EventKind kind, const Instant& at, const char* detail = "")
{
    Event event;
    event.kind = kind;
    event.sample = sampleAt(at);
    event.detail = detail;
    return event;
}

// The database file as any SQLite tool sees it.
inline SqliteConnection inspect(const QString& path)
{
    SqliteConnection db;
    db.open(path.toStdString(), SQLITE_OPEN_READONLY);
    return db;
}

inline int64_t queryValue(const QString& path, const char* sql)
{
    SqliteConnection db = inspect(path);
    return db.queryInteger(sql).value_or(-1);
}

inline QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace kivo::test

#endif
