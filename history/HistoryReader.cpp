#include "HistoryReader.h"

#include "HistorySchema.h"
#include "RecordRows.h"
#include "TierBucket.h"
#include "TierRow.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <sys/stat.h>

namespace kivo {
namespace {

struct GapSpan {
    int64_t fromMs = 0;
    std::optional<int64_t> toMs; // nullopt: still going on
};

int64_t periodOf(HistoryStep step)
{
    switch (step) {
    case HistoryStep::Raw:
        return 0;
    case HistoryStep::Minute:
        return 60 * 1000;
    case HistoryStep::Hour:
        return 60 * 60 * 1000;
    }
    return 0;
}

HistoryRow historyRow(const TierRow& row)
{
    HistoryRow out;
    out.wallMs = row.wallMs;
    out.state = row.state;
    out.mode = row.mode;
    out.inputFlags = row.inputFlags;
    out.outputFlags = row.outputFlags;
    const std::array<ReadingStats*, kReadingCount> stats{&out.vin,  &out.iin,  &out.vout,   &out.iout,
                                                         &out.pout, &out.vign, &out.vthump, &out.temperature};
    for (size_t i = 0; i < kReadingCount; ++i)
        *stats[i] = {fromThousandths(row.min[i]), fromThousandths(row.avg[i]), fromThousandths(row.max[i])};
    return out;
}

// A read transaction: every query inside it sees the same commit of kivod's.
class ReadSnapshot {
public:
    explicit ReadSnapshot(SqliteConnection& db) : db_(db) { db_.exec("BEGIN"); }
    ~ReadSnapshot() { db_.rollback(); }
    ReadSnapshot(const ReadSnapshot&) = delete;
    ReadSnapshot& operator=(const ReadSnapshot&) = delete;

private:
    SqliteConnection& db_;
};

} // namespace

HistoryReader::HistoryReader(SqliteConnection db, std::string path, FileId file, int version)
    : db_(std::move(db)), path_(std::move(path)), file_(file), version_(version)
{
}

bool HistoryReader::finished(int rc) const
{
    if (rc != SQLITE_DONE) {
        lastError_ = cannotRead(db_, path_);
        return false;
    }
    // A removed file still reads through the open descriptor, forever the same.
    struct stat info {};
    if (::stat(path_.c_str(), &info) != 0 || info.st_dev != file_.device || info.st_ino != file_.inode) {
        lastError_ = path_ + ": removed or replaced while being read";
        return false;
    }
    return true;
}

std::optional<HistoryReader> HistoryReader::open(const std::string& path, std::string& error)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        error = path + (errno == ENOENT ? ": no history database there" : std::string(": ") + std::strerror(errno));
        return std::nullopt;
    }
    SqliteConnection db;
    if (!db.open(path, SQLITE_OPEN_READONLY)) {
        error = path + ": cannot read: " + db.errorMessage();
        return std::nullopt;
    }
    const auto version = readSchemaVersion(db, path, error);
    if (!version)
        return std::nullopt;
    if (*version == 0) {
        error = path + ": not a Kivo history database (empty)";
        return std::nullopt;
    }
    sqlite3_busy_timeout(db.handle(), 2000);
    if (!db.queryInteger("SELECT count(*) FROM meta")) {
        error = cannotRead(db, path);
        return std::nullopt;
    }
    return HistoryReader(std::move(db), path, {info.st_dev, info.st_ino}, *version);
}

HistoryStep HistoryReader::chooseStep(int64_t fromMs, int64_t /*toMs*/) const
{
    ReadSnapshot snapshot(db_);
    const std::array<std::pair<HistoryStep, const char*>, 3> tiers{
        {{HistoryStep::Raw, "samples"}, {HistoryStep::Minute, "minutes"}, {HistoryStep::Hour, "hours"}}};
    std::array<int64_t, 3> oldest{};
    int64_t oldestOfAll = std::numeric_limits<int64_t>::max();
    for (size_t i = 0; i < tiers.size(); ++i) {
        oldest[i] = db_.queryInteger(std::string("SELECT wall_ms FROM ") + tiers[i].second + " ORDER BY id LIMIT 1")
                        .value_or(std::numeric_limits<int64_t>::max());
        oldestOfAll = std::min(oldestOfAll, oldest[i]);
    }
    const int64_t start = std::max(fromMs, oldestOfAll);
    // A roll-up row is stamped with its bucket's start, before the first
    // finer row in it: a tier holds the start when its oldest row lies in
    // the bucket of the next coarser tier that the start falls in.
    constexpr std::array<int64_t, 3> kBucketAboveMs{60 * 1000, 60 * 60 * 1000, 1};
    for (size_t i = 0; i < tiers.size(); ++i) {
        if (oldest[i] != std::numeric_limits<int64_t>::max() && oldest[i] - oldest[i] % kBucketAboveMs[i] <= start)
            return tiers[i].first;
    }
    return HistoryStep::Raw;
}

std::vector<HistoryRow> HistoryReader::history(int64_t fromMs, int64_t toMs, HistoryStep step) const
{
    std::vector<HistoryRow> result;
    if (!forEachRow(fromMs, toMs, step, [&result](const HistoryRow& row) { result.push_back(row); }))
        return {};
    return result;
}

bool HistoryReader::forEachRow(int64_t fromMs, int64_t toMs, HistoryStep step,
                               const std::function<void(const HistoryRow&)>& take) const
{
    ReadSnapshot snapshot(db_);
    lastError_.clear();
    bool read = true;

    // Gaps that ended before the range cannot lie between two of its rows.
    std::vector<GapSpan> gaps;
    SqliteStatement gapQuery = db_.prepare(
        "SELECT from_wall_ms, to_wall_ms FROM gaps WHERE from_wall_ms < ? AND (to_wall_ms IS NULL OR to_wall_ms > ?)");
    gapQuery.bind(1, toMs);
    gapQuery.bind(2, fromMs);
    int rc = SQLITE_ROW;
    while ((rc = gapQuery.step()) == SQLITE_ROW)
        gaps.push_back({gapQuery.integer(0), gapQuery.optionalInteger(1)});
    if (!finished(rc))
        return false;

    std::optional<int64_t> previousEnd;
    const auto add = [&](const TierRow& tierRow) {
        HistoryRow row = historyRow(tierRow);
        // A gap that began before this row and ended after the previous one was over.
        if (previousEnd) {
            for (const GapSpan& gap : gaps) {
                if (gap.fromMs < row.wallMs && (!gap.toMs || *gap.toMs > *previousEnd))
                    row.gapBefore = true;
            }
        }
        previousEnd = row.wallMs + periodOf(step);
        take(row);
    };
    const auto scan = [this, &read](const std::string& sql, bool samples, std::initializer_list<int64_t> values,
                                    const auto& each) {
        SqliteStatement query = db_.prepare(sql);
        int index = 1;
        for (const int64_t value : values)
            query.bind(index++, value);
        int rc = SQLITE_ROW;
        while (read && (rc = query.step()) == SQLITE_ROW)
            each(samples ? sampleRow(query) : tierRow(query));
        read = read && finished(rc);
    };
    // The rows of a range in the order recorded: the wall-time index gives
    // the ids that bound them, and the rows between are read by id, with no
    // sort. Without the index (a version 1 file) the whole table is read.
    const auto inRange = [&](const char* table, bool samples, const auto& each) {
        const std::string columns = "SELECT " + (samples ? sampleColumns() : tierColumns()) + " FROM " + table;
        const std::string wall = " wall_ms >= ? AND wall_ms < ?";
        if (samples && version_ < 2) {
            scan(columns + " WHERE" + wall + " ORDER BY id", samples, {fromMs, toMs}, each);
            return;
        }
        SqliteStatement bounds = db_.prepare(std::string("SELECT min(id), max(id) FROM ") + table + " INDEXED BY " +
                                             table + "_wall WHERE" + wall);
        bounds.bind(1, fromMs);
        bounds.bind(2, toMs);
        const int rc = bounds.step();
        if (rc != SQLITE_ROW) {
            read = read && finished(rc);
            return;
        }
        if (bounds.isNull(0))
            return;
        scan(columns + " WHERE id BETWEEN ? AND ? AND" + wall + " ORDER BY id", samples,
             {bounds.integer(0), bounds.integer(1), fromMs, toMs}, each);
    };

    if (step == HistoryStep::Raw) {
        inRange("samples", true, add);
    } else {
        const bool hours = step == HistoryStep::Hour;
        inRange(hours ? "hours" : "minutes", false, add);
        // What kivod has not rolled up yet, rolled up here the same way.
        const std::string afterCursor = " WHERE id > ? ORDER BY id";
        TierBucket bucket(periodOf(step));
        const auto keep = [&] {
            const TierRow row = bucket.take();
            if (row.wallMs >= fromMs && row.wallMs < toMs)
                add(row);
        };
        const auto roll = [&](const TierRow& row) {
            if (!bucket.accepts(row))
                keep();
            bucket.add(row);
        };
        if (hours) {
            const int64_t hourCursor = db_.queryInteger("SELECT value FROM meta WHERE key = 'hour_cursor'").value_or(0);
            scan("SELECT " + tierColumns() + " FROM minutes" + afterCursor, false, {hourCursor}, roll);
        }
        const int64_t minuteCursor = db_.queryInteger("SELECT value FROM meta WHERE key = 'minute_cursor'").value_or(0);
        scan("SELECT " + sampleColumns() + " FROM samples" + afterCursor, true, {minuteCursor}, roll);
        if (!bucket.empty())
            keep();
    }
    return read;
}

std::optional<std::pair<int64_t, int64_t>> HistoryReader::extent() const
{
    ReadSnapshot snapshot(db_);
    lastError_.clear();
    std::optional<std::pair<int64_t, int64_t>> span;
    // Each by its wall-time index; trips by their start and end.
    for (const char* sql :
         {"SELECT min(wall_ms), max(wall_ms) FROM samples", "SELECT min(wall_ms), max(wall_ms) FROM minutes",
          "SELECT min(wall_ms), max(wall_ms) FROM hours", "SELECT min(wall_ms), max(wall_ms) FROM events",
          "SELECT min(start_wall_ms), max(end_wall_ms) FROM trips"}) {
        SqliteStatement query = db_.prepare(sql);
        const int rc = query.step();
        if (rc != SQLITE_ROW) {
            finished(rc);
            return std::nullopt;
        }
        if (query.isNull(0))
            continue;
        const int64_t oldest = query.integer(0);
        const int64_t newest = query.integer(1);
        span =
            span ? std::pair{std::min(span->first, oldest), std::max(span->second, newest)} : std::pair{oldest, newest};
    }
    return span;
}

int64_t HistoryReader::dataVersion() const { return db_.queryInteger("PRAGMA data_version").value_or(0); }

std::vector<Trip> HistoryReader::trips(int64_t fromMs, int64_t toMs) const
{
    SqliteStatement query =
        db_.prepare("SELECT " + tripColumns() + " FROM trips WHERE start_wall_ms < ? AND end_wall_ms >= ? ORDER BY id");
    query.bind(1, toMs);
    query.bind(2, fromMs);
    lastError_.clear();
    std::vector<Trip> found;
    int rc = SQLITE_ROW;
    while ((rc = query.step()) == SQLITE_ROW)
        found.push_back(readTrip(query).trip);
    return finished(rc) ? found : std::vector<Trip>{};
}

std::vector<StoredEvent> HistoryReader::events(int64_t fromMs, int64_t toMs, int64_t afterId) const
{
    SqliteStatement query = db_.prepare("SELECT " + eventColumns() +
                                        " FROM events WHERE id > ? AND wall_ms >= ? AND wall_ms < ? ORDER BY id");
    query.bind(1, afterId);
    query.bind(2, fromMs);
    query.bind(3, toMs);
    lastError_.clear();
    std::vector<StoredEvent> found;
    int rc = SQLITE_ROW;
    while ((rc = query.step()) == SQLITE_ROW) {
        if (auto event = readEvent(query))
            found.push_back({event->first, std::move(event->second)});
    }
    return finished(rc) ? found : std::vector<StoredEvent>{};
}

} // namespace kivo
