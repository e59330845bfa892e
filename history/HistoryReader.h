// The read-only side of the history database, for kivoctl and kivoconf:
// rows of a tier over a time range, trips and events. Opens the file
// read-only and reads while kivod writes.
#ifndef KIVO_HISTORYREADER_H
#define KIVO_HISTORYREADER_H

#include "HistoryRecords.h"
#include "SqliteConnection.h"

#include <cmath>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace kivo {

enum class HistoryStep { Raw, Minute, Hour };

struct ReadingStats {
    double min = NAN;
    double avg = NAN;
    double max = NAN;
};

struct HistoryRow {
    int64_t wallMs = 0;     // start of the bucket (raw: the sample's time)
    bool gapBefore = false; // no data between the previous row and this one
    int32_t state = 0;      // the last in the bucket, as are mode and flags
    uint8_t mode = 255;
    uint16_t inputFlags = 0;
    uint16_t outputFlags = 0;
    ReadingStats vin, iin, vout, iout, pout, vign, vthump, temperature;
};

struct StoredEvent {
    int64_t id = 0;
    Event event;
};

class HistoryReader {
public:
    // Missing, unreadable, not ours or newer schema: nullopt and a one-line
    // error. An older schema (a kivod not yet upgraded) reads, more slowly.
    static std::optional<HistoryReader> open(const std::string& path, std::string& error);

    // The finest tier that still holds the start of the range (or the
    // oldest data there is, when the range starts before it).
    HistoryStep chooseStep(int64_t fromMs, int64_t toMs) const;
    // Rows whose time lies in [fromMs, toMs), in the order recorded. The
    // minute and hour rows not rolled up yet are made from the finer rows.
    std::vector<HistoryRow> history(int64_t fromMs, int64_t toMs, HistoryStep step) const;
    // The same rows handed over one at a time, without a copy of them all;
    // false when the read failed (lastError() says why).
    bool forEachRow(int64_t fromMs, int64_t toMs, HistoryStep step,
                    const std::function<void(const HistoryRow&)>& take) const;
    // The wall times of the oldest and the newest row of any tier, event or
    // trip; nullopt while there is none.
    std::optional<std::pair<int64_t, int64_t>> extent() const;
    // A number that changes whenever another connection (kivod) commits.
    int64_t dataVersion() const;
    // Trips that overlap [fromMs, toMs), oldest first.
    std::vector<Trip> trips(int64_t fromMs, int64_t toMs) const;
    // Events in [fromMs, toMs) with an id above afterId, oldest first: a
    // follower passes the last id it has seen.
    std::vector<StoredEvent> events(int64_t fromMs, int64_t toMs, int64_t afterId = 0) const;
    // Why the last of the queries above found nothing although there may be
    // something to find (the file went bad or away); empty when it worked.
    const std::string& lastError() const { return lastError_; }

private:
    struct FileId {
        dev_t device = 0;
        ino_t inode = 0;
    };

    HistoryReader(SqliteConnection db, std::string path, FileId file, int version);
    // Records a query's end; false, with lastError() set, when it failed.
    bool finished(int rc) const;

    mutable SqliteConnection db_;
    std::string path_;
    FileId file_; // what path_ named at open: a follower notices it removed or replaced
    int version_; // the schema version; 1 has no index of the samples' wall times
    mutable std::string lastError_;
};

} // namespace kivo

#endif
