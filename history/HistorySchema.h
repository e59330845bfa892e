// The history database's layout: how a file is known as ours, its versions
// and the steps that bring an older file to the current one.
//
// Tables (every row keeps its wall time, monotonic time and boot; ids give
// the order the rows were recorded in, which wall times may not after a
// clock step):
//   boots    id, boot_id (the kernel's boot id)
//   samples  one a sample interval: connection, mode, state, both flag words
//            and the eight readings in thousandths (vin_mv, iin_ma, vout_mv,
//            iout_ma, pout_mw, vign_mv, vthump_mv, temp_mc; NULL: no reading);
//            indexed by wall time from version 2 on
//   minutes, hours  the samples rolled up: count, the last mode, state and
//            flags, and READING_min/_avg/_max of each reading
//   events   kind and detail in words, and the values at that moment
//   trips    one an ignition cycle, ending in words
//   gaps     from, to (NULL while it lasts), reason: no samples were stored
//   meta     the roll-up's progress
#ifndef KIVO_HISTORYSCHEMA_H
#define KIVO_HISTORYSCHEMA_H

#include "HistoryRecords.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace kivo {

class SqliteConnection;

// "KIVO" in ASCII, in the file's application_id.
constexpr int32_t kHistoryApplicationId = 0x4B49564F;
// PRAGMA user_version of a database this build writes.
constexpr int kHistorySchemaVersion = 2;

// The schema version of an open database file: 0 for an empty one, which
// becomes ours when it is made. nullopt with a one-line error for a file that
// is not SQLite, not ours, unreadable or newer than this build. Reads only.
std::optional<int> readSchemaVersion(SqliteConnection& db, const std::string& path, std::string& error);

// "PATH: cannot read: why", for a read that failed on the connection.
std::string cannotRead(const SqliteConnection& db, const std::string& path);

// Brings a database from version `from` to `to` in one transaction, a step a
// version, and marks it as ours.
bool migrateSchema(SqliteConnection& db, int from, int to, std::string& error);

// The readings as stored: thousandths of the unit, NaN as NULL.
constexpr int kReadingCount = 8;
using StoredReadings = std::array<std::optional<int64_t>, kReadingCount>;
// vin_mv, iin_ma, vout_mv, iout_ma, pout_mw, vign_mv, vthump_mv, temp_mc
extern const std::array<const char*, kReadingCount> kReadingColumns;
StoredReadings storedReadings(const ModuleSample& sample);
void setReadings(ModuleSample& sample, const StoredReadings& readings);
std::optional<int64_t> toThousandths(double value);
double fromThousandths(const std::optional<int64_t>& value);

} // namespace kivo

#endif
