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

HistoryReader::HistoryReader(SqliteConnection db, std::string path, FileId file)
    : db_(std::move(db)), path_(std::move(path)), file_(file)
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
    if (*version < kHistorySchemaVersion) {
        error = path + ": history database version " + std::to_string(*version) +
                " is older than this program reads (" + std::to_string(kHistorySchemaVersion) +
                "); kivod brings it up to date when it starts";
        return std::nullopt;
    }
    sqlite3_busy_timeout(db.handle(), 2000);
    if (!db.queryInteger("SELECT count(*) FROM meta")) {
        error = cannotRead(db, path);
        return std::nullopt;
    }
    return HistoryReader(std::move(db), path, {info.st_dev, info.st_ino});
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
    for (size_t i = 0; i < tiers.size(); ++i) {
        if (oldest[i] <= start)
            return tiers[i].first;
    }
    return HistoryStep::Raw;
}

std::vector<HistoryRow> HistoryReader::history(int64_t fromMs, int64_t toMs, HistoryStep step) const
{
    ReadSnapshot snapshot(db_);
    lastError_.clear();
    bool read = true;
    const auto scan = [this, &read](const std::string& sql, bool samples, std::initializer_list<int64_t> values,
                                    const auto& take) {
        SqliteStatement query = db_.prepare(sql);
        int index = 1;
        for (const int64_t value : values)
            query.bind(index++, value);
        int rc = SQLITE_ROW;
        while (read && (rc = query.step()) == SQLITE_ROW)
            take(samples ? sampleRow(query) : tierRow(query));
        read = read && finished(rc);
    };
    std::vector<HistoryRow> result;
    const auto add = [&result](const TierRow& row) { result.push_back(historyRow(row)); };
    const std::string inRange = " WHERE wall_ms >= ? AND wall_ms < ? ORDER BY id";
    const std::string afterCursor = " WHERE id > ? ORDER BY id";
    if (step == HistoryStep::Raw) {
        scan("SELECT " + sampleColumns() + " FROM samples" + inRange, true, {fromMs, toMs}, add);
    } else {
        const bool hours = step == HistoryStep::Hour;
        scan("SELECT " + tierColumns() + (hours ? " FROM hours" : " FROM minutes") + inRange, false, {fromMs, toMs},
             add);
        // What kivod has not rolled up yet, rolled up here the same way.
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

    std::vector<GapSpan> gaps;
    SqliteStatement gapQuery = db_.prepare("SELECT from_wall_ms, to_wall_ms FROM gaps WHERE from_wall_ms < ?");
    gapQuery.bind(1, toMs);
    int rc = SQLITE_ROW;
    while (read && (rc = gapQuery.step()) == SQLITE_ROW)
        gaps.push_back({gapQuery.integer(0), gapQuery.optionalInteger(1)});
    if (!read || !finished(rc))
        return {};
    for (size_t i = 1; i < result.size(); ++i) {
        // A gap that began before this row and ended after the previous one was over.
        const int64_t previousEnd = result[i - 1].wallMs + periodOf(step);
        for (const GapSpan& gap : gaps) {
            if (gap.fromMs < result[i].wallMs && (!gap.toMs || *gap.toMs > previousEnd))
                result[i].gapBefore = true;
        }
    }
    return result;
}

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
