// Events and trips as the history tables hold them: the columns a query
// selects, and the readers and binders of those rows.
#ifndef KIVO_RECORDROWS_H
#define KIVO_RECORDROWS_H

#include "HistoryRecords.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace kivo {

class SqliteStatement;

// A trip with the boots its start and end were seen in.
struct TripRow {
    Trip trip;
    int64_t startBoot = 0;
    int64_t endBoot = 0;
};

// id, wall_ms, mono_ms, boot, kind, detail, connection ... temp_mc
std::string eventColumns();
// The current row of a query on eventColumns(); nullopt for a kind this build does not know.
std::optional<std::pair<int64_t, Event>> readEvent(const SqliteStatement& statement);
// Binds for "INSERT INTO events (eventColumns() without id) VALUES (?, ...)".
void bindEvent(SqliteStatement& statement, const Event& event, int64_t boot);

// Binds connection, mode, state, input_flags, output_flags and the readings
// (columns as samples and events hold them) from the parameter first on.
void bindModuleValues(SqliteStatement& statement, int first, const ModuleSample& sample);

std::string tripColumns();
TripRow readTrip(const SqliteStatement& statement);
// Binds for "INSERT OR REPLACE INTO trips (tripColumns()) VALUES (?, ...)".
void bindTrip(SqliteStatement& statement, const TripRow& row);

// "?, ?, ..." for a statement of n values.
std::string placeholders(int count);

} // namespace kivo

#endif
