#include "HistorySchema.h"

#include "SqliteConnection.h"

#include <sqlite3.h>

#include <cmath>
#include <string_view>

namespace kivo {

const std::array<const char*, kReadingCount> kReadingColumns{"vin_mv",  "iin_ma",  "vout_mv",   "iout_ma",
                                                             "pout_mw", "vign_mv", "vthump_mv", "temp_mc"};

namespace {

// clang-format off
// Version 1: the first layout. A later version appends its step here; every
// older file then walks through the steps after its own version.
constexpr std::string_view kToVersion1 = R"sql(
CREATE TABLE meta(key TEXT PRIMARY KEY, value INTEGER NOT NULL) WITHOUT ROWID;
CREATE TABLE boots(id INTEGER PRIMARY KEY, boot_id TEXT NOT NULL UNIQUE);
CREATE TABLE samples(
  id INTEGER PRIMARY KEY, wall_ms INTEGER NOT NULL, mono_ms INTEGER NOT NULL, boot INTEGER NOT NULL,
  connection INTEGER NOT NULL, mode INTEGER NOT NULL, state INTEGER NOT NULL,
  input_flags INTEGER NOT NULL, output_flags INTEGER NOT NULL,
  vin_mv INTEGER, iin_ma INTEGER, vout_mv INTEGER, iout_ma INTEGER,
  pout_mw INTEGER, vign_mv INTEGER, vthump_mv INTEGER, temp_mc INTEGER);
CREATE TABLE minutes(
  id INTEGER PRIMARY KEY, wall_ms INTEGER NOT NULL, mono_ms INTEGER NOT NULL, boot INTEGER NOT NULL,
  count INTEGER NOT NULL, mode INTEGER NOT NULL, state INTEGER NOT NULL,
  input_flags INTEGER NOT NULL, output_flags INTEGER NOT NULL,
  vin_mv_min INTEGER, vin_mv_avg INTEGER, vin_mv_max INTEGER,
  iin_ma_min INTEGER, iin_ma_avg INTEGER, iin_ma_max INTEGER,
  vout_mv_min INTEGER, vout_mv_avg INTEGER, vout_mv_max INTEGER,
  iout_ma_min INTEGER, iout_ma_avg INTEGER, iout_ma_max INTEGER,
  pout_mw_min INTEGER, pout_mw_avg INTEGER, pout_mw_max INTEGER,
  vign_mv_min INTEGER, vign_mv_avg INTEGER, vign_mv_max INTEGER,
  vthump_mv_min INTEGER, vthump_mv_avg INTEGER, vthump_mv_max INTEGER,
  temp_mc_min INTEGER, temp_mc_avg INTEGER, temp_mc_max INTEGER);
CREATE INDEX minutes_wall ON minutes(wall_ms);
CREATE TABLE hours(
  id INTEGER PRIMARY KEY, wall_ms INTEGER NOT NULL, mono_ms INTEGER NOT NULL, boot INTEGER NOT NULL,
  count INTEGER NOT NULL, mode INTEGER NOT NULL, state INTEGER NOT NULL,
  input_flags INTEGER NOT NULL, output_flags INTEGER NOT NULL,
  vin_mv_min INTEGER, vin_mv_avg INTEGER, vin_mv_max INTEGER,
  iin_ma_min INTEGER, iin_ma_avg INTEGER, iin_ma_max INTEGER,
  vout_mv_min INTEGER, vout_mv_avg INTEGER, vout_mv_max INTEGER,
  iout_ma_min INTEGER, iout_ma_avg INTEGER, iout_ma_max INTEGER,
  pout_mw_min INTEGER, pout_mw_avg INTEGER, pout_mw_max INTEGER,
  vign_mv_min INTEGER, vign_mv_avg INTEGER, vign_mv_max INTEGER,
  vthump_mv_min INTEGER, vthump_mv_avg INTEGER, vthump_mv_max INTEGER,
  temp_mc_min INTEGER, temp_mc_avg INTEGER, temp_mc_max INTEGER);
CREATE INDEX hours_wall ON hours(wall_ms);
CREATE TABLE events(
  id INTEGER PRIMARY KEY AUTOINCREMENT, wall_ms INTEGER NOT NULL, mono_ms INTEGER NOT NULL, boot INTEGER NOT NULL,
  kind TEXT NOT NULL, detail TEXT NOT NULL,
  connection INTEGER NOT NULL, mode INTEGER NOT NULL, state INTEGER NOT NULL,
  input_flags INTEGER NOT NULL, output_flags INTEGER NOT NULL,
  vin_mv INTEGER, iin_ma INTEGER, vout_mv INTEGER, iout_ma INTEGER,
  pout_mw INTEGER, vign_mv INTEGER, vthump_mv INTEGER, temp_mc INTEGER);
CREATE INDEX events_wall ON events(wall_ms);
CREATE TABLE trips(
  id INTEGER PRIMARY KEY,
  start_wall_ms INTEGER NOT NULL, start_mono_ms INTEGER NOT NULL, start_boot INTEGER NOT NULL,
  end_wall_ms INTEGER NOT NULL, end_mono_ms INTEGER NOT NULL, end_boot INTEGER NOT NULL,
  duration_ms INTEGER NOT NULL, crank_min_vin REAL, average_vin REAL, energy_wh REAL,
  peak_iout REAL, peak_temperature REAL, ending TEXT NOT NULL);
CREATE TABLE gaps(
  id INTEGER PRIMARY KEY,
  from_wall_ms INTEGER NOT NULL, from_mono_ms INTEGER NOT NULL, from_boot INTEGER NOT NULL,
  to_wall_ms INTEGER, to_mono_ms INTEGER, to_boot INTEGER, reason TEXT NOT NULL);
)sql";

// Version 2: the samples by wall time, so that a chart's range is found
// without reading the whole table.
constexpr std::string_view kToVersion2 = R"sql(
CREATE INDEX samples_wall ON samples(wall_ms);
)sql";
// clang-format on

constexpr std::array<std::string_view, kHistorySchemaVersion> kSteps{kToVersion1, kToVersion2};

std::optional<int64_t> pragmaValue(SqliteConnection& db, std::string_view sql, int& rc)
{
    SqliteStatement statement = db.prepare(sql);
    if (!statement.valid()) {
        rc = db.errorCode();
        return std::nullopt;
    }
    rc = statement.step();
    if (rc != SQLITE_ROW)
        return std::nullopt;
    rc = SQLITE_OK;
    return statement.integer(0);
}

} // namespace

std::string cannotRead(const SqliteConnection& db, const std::string& path)
{
    // A file in WAL mode is read through its log and index beside it;
    // without them and without write access to the folder, nothing can be.
    return path + ": cannot read: " +
           ((db.errorCode() & 0xff) == SQLITE_READONLY
                ? "its log files (-wal, -shm) are missing and its folder is not writable; kivod makes them"
                : db.errorMessage());
}

std::optional<int> readSchemaVersion(SqliteConnection& db, const std::string& path, std::string& error)
{
    int rc = SQLITE_OK;
    const auto applicationId = pragmaValue(db, "PRAGMA application_id", rc);
    if (!applicationId) {
        error =
            (rc & 0xff) == SQLITE_NOTADB ? path + ": not a Kivo history database (not SQLite)" : cannotRead(db, path);
        return std::nullopt;
    }
    const auto version = pragmaValue(db, "PRAGMA user_version", rc);
    const auto objects = pragmaValue(db, "SELECT count(*) FROM sqlite_master", rc);
    if (!version || !objects) {
        error = cannotRead(db, path);
        return std::nullopt;
    }
    if (*applicationId == 0 && *version == 0 && *objects == 0)
        return 0;
    if (*applicationId != kHistoryApplicationId) {
        error = path + ": not a Kivo history database";
        return std::nullopt;
    }
    if (*version > kHistorySchemaVersion) {
        error = path + ": history database version " + std::to_string(*version) +
                " is newer than this program knows (" + std::to_string(kHistorySchemaVersion) + "); left untouched";
        return std::nullopt;
    }
    return static_cast<int>(*version);
}

bool migrateSchema(SqliteConnection& db, int from, int to, std::string& error)
{
    if (!db.exec("BEGIN IMMEDIATE")) {
        error = db.errorMessage();
        return false;
    }
    for (int version = from; version < to; ++version) {
        if (!db.exec(kSteps[static_cast<size_t>(version)])) {
            error = "cannot upgrade to version " + std::to_string(version + 1) + ": " + db.errorMessage();
            db.rollback();
            return false;
        }
    }
    const std::string mark = "PRAGMA application_id = " + std::to_string(kHistoryApplicationId) +
                             "; PRAGMA user_version = " + std::to_string(to);
    if (!db.exec(mark) || !db.exec("COMMIT")) {
        error = db.errorMessage();
        db.rollback();
        return false;
    }
    return true;
}

std::optional<int64_t> toThousandths(double value)
{
    if (!std::isfinite(value))
        return std::nullopt;
    return std::llround(value * 1000.0);
}

double fromThousandths(const std::optional<int64_t>& value)
{
    return value ? static_cast<double>(*value) / 1000.0 : NAN;
}

StoredReadings storedReadings(const ModuleSample& sample)
{
    return {toThousandths(sample.vin),    toThousandths(sample.iin),        toThousandths(sample.vout),
            toThousandths(sample.iout),   toThousandths(sample.pout),       toThousandths(sample.vign),
            toThousandths(sample.vthump), toThousandths(sample.temperature)};
}

void setReadings(ModuleSample& sample, const StoredReadings& readings)
{
    double* fields[kReadingCount] = {&sample.vin,  &sample.iin,  &sample.vout,   &sample.iout,
                                     &sample.pout, &sample.vign, &sample.vthump, &sample.temperature};
    for (int i = 0; i < kReadingCount; ++i)
        *fields[i] = fromThousandths(readings[static_cast<size_t>(i)]);
}

} // namespace kivo
