// A row of samples or of a roll-up tier as stored: a raw sample reads as a
// bucket of one. The writer rolls these into coarser ones, the reader turns
// them into HistoryRows.
#ifndef KIVO_TIERROW_H
#define KIVO_TIERROW_H

#include "HistorySchema.h"

#include <cstdint>
#include <string>

namespace kivo {

class SqliteStatement;

struct TierRow {
    int64_t id = 0;
    int64_t wallMs = 0; // a sample's time, or the start of its bucket
    int64_t monoMs = 0;
    int64_t boot = 0;
    int64_t count = 1;
    uint8_t mode = 255;
    int32_t state = 0;
    uint16_t inputFlags = 0;
    uint16_t outputFlags = 0;
    StoredReadings min, avg, max;
};

// The columns a query selects, in the order the readers below expect.
std::string sampleColumns();
std::string tierColumns();
// Reads the current row of a query on sampleColumns() / tierColumns().
TierRow sampleRow(const SqliteStatement& statement);
TierRow tierRow(const SqliteStatement& statement);
// Binds a row for "INSERT INTO minutes|hours (tierColumns()) VALUES (?, ...)".
void bindTierRow(SqliteStatement& statement, const TierRow& row);

} // namespace kivo

#endif
