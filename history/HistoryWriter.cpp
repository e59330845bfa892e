#include "HistoryWriter.h"

#include "HistorySchema.h"
#include "TierBucket.h"
#include "TierRow.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace kivo {
namespace {

constexpr int64_t kMinuteMs = 60 * 1000;
constexpr int64_t kHourMs = 60 * kMinuteMs;
// The wall clock moved against the monotonic one by more than this: a step.
constexpr int64_t kClockStepMs = 2000;
// Two instants whose offsets lie this close were read from the same clock setting.
constexpr int64_t kSameOffsetMs = 1000;
// A clock before 2020-01-01 UTC is plainly wrong.
constexpr int64_t kPlausibleFromMs = 1577836800000;
// A maintain() call rolls up and prunes at most this many rows a tier.
constexpr int kRowsPerMaintain = 10000;

int64_t offsetOf(const Instant& at) { return at.wallMs - at.monoMs; }

bool sameInstant(const Instant& a, const Instant& b) { return a.wallMs == b.wallMs && a.monoMs == b.monoMs; }

} // namespace

HistoryWriter::HistoryWriter(const std::string& path, const Retention& retention) : path_(path), retention_(retention)
{
}

HistoryWriter::~HistoryWriter() = default;

std::unique_ptr<HistoryWriter> HistoryWriter::open(const std::string& path, const Retention& retention,
                                                   std::string& error, const std::string& bootId)
{
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    std::error_code failure;
    if (!folder.empty())
        std::filesystem::create_directories(folder, failure);
    if (failure) {
        error = folder.string() + ": " + failure.message();
        return nullptr;
    }
    std::unique_ptr<HistoryWriter> writer(new HistoryWriter(path, retention));
    if (!writer->lock_.acquire(path, error) || !writer->prepare(bootId, error))
        return nullptr;
    return writer;
}

bool HistoryWriter::prepare(const std::string& bootId, std::string& error)
{
    if (!db_.open(path_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)) {
        error = path_ + ": " + db_.errorMessage();
        return false;
    }
    // Nothing is written before the file is known to be ours and not newer:
    // not even the checkpoint a connection makes of a log it finds when it
    // closes.
    sqlite3_db_config(db_.handle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    const auto version = readSchemaVersion(db_, path_, error);
    if (!version)
        return false;
    sqlite3_db_config(db_.handle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    sqlite3_busy_timeout(db_.handle(), 2000);
    // WAL: readers go on while kivod writes. FULL syncs the log at each
    // commit, so a power cut loses at most the batch not yet committed (the
    // kernel may hold NORMAL's commits for half a minute); commits come
    // only every few seconds, so the syncs cost the flash little.
    if (!useWriteAheadLog()) {
        error = path_ + ": cannot use a write-ahead log: " + db_.errorMessage();
        return false;
    }
    std::string why;
    if (!db_.exec("PRAGMA synchronous = FULL") ||
        (*version < kHistorySchemaVersion && !migrateSchema(db_, *version, kHistorySchemaVersion, why))) {
        error = path_ + ": " + (why.empty() ? db_.errorMessage() : why);
        return false;
    }
    // The log and its index stay when kivod ends, so that a reader without
    // write access to the folder can still open the file.
    int persist = 1;
    sqlite3_file_control(db_.handle(), "main", SQLITE_FCNTL_PERSIST_WAL, &persist);

    SqliteStatement addBoot = db_.prepare("INSERT OR IGNORE INTO boots(boot_id) VALUES (?)");
    addBoot.bind(1, std::string_view(bootId));
    SqliteStatement findBoot = db_.prepare("SELECT id FROM boots WHERE boot_id = ?");
    findBoot.bind(1, std::string_view(bootId));
    if (!addBoot.run() || findBoot.step() != SQLITE_ROW) {
        error = path_ + ": " + db_.errorMessage();
        return false;
    }
    boot_ = findBoot.integer(0);
    loadState();
    return true;
}

bool HistoryWriter::useWriteAheadLog()
{
    SqliteStatement mode = db_.prepare("PRAGMA journal_mode = WAL");
    return mode.step() == SQLITE_ROW && mode.text(0) == "wal";
}

void HistoryWriter::loadState()
{
    const auto highest = [this](const char* sql) { return db_.queryInteger(sql).value_or(0); };
    nextSampleId_ = std::max(highest("SELECT max(id) FROM samples"),
                             highest("SELECT value FROM meta WHERE key = 'minute_cursor'")) +
                    1;
    nextMinuteId_ =
        std::max(highest("SELECT max(id) FROM minutes"), highest("SELECT value FROM meta WHERE key = 'hour_cursor'")) +
        1;
    nextHourId_ = highest("SELECT max(id) FROM hours") + 1;
    nextTripId_ = highest("SELECT max(id) FROM trips") + 1;
    nextGapId_ = highest("SELECT max(id) FROM gaps") + 1;

    // Where this boot's clock stood when an earlier run of it stopped, and
    // how late the earlier boots' clocks got.
    plausibleFromMs_ = kPlausibleFromMs;
    for (const char* table : {"samples", "events"}) {
        SqliteStatement last = db_.prepare(std::string("SELECT wall_ms, mono_ms FROM ") + table +
                                           " WHERE boot = ? ORDER BY id DESC LIMIT 1");
        last.bind(1, boot_);
        if (last.step() == SQLITE_ROW && (!lastOffsetMs_ || last.integer(1) >= lastWallMs_ - *lastOffsetMs_)) {
            lastWallMs_ = last.integer(0);
            lastOffsetMs_ = last.integer(0) - last.integer(1);
        }
        SqliteStatement newest = db_.prepare(std::string("SELECT max(wall_ms) FROM ") + table + " WHERE boot != ?");
        newest.bind(1, boot_);
        if (newest.step() == SQLITE_ROW && !newest.isNull(0))
            plausibleFromMs_ = std::max(plausibleFromMs_, newest.integer(0));
    }

    SqliteStatement open =
        db_.prepare("SELECT " + tripColumns() + " FROM trips WHERE ending = 'open' ORDER BY id DESC LIMIT 1");
    if (open.step() == SQLITE_ROW) {
        lastTrip_ = readTrip(open);
        leftOpen_ = lastTrip_->trip;
    }

    SqliteStatement gap = db_.prepare(
        "SELECT id, from_wall_ms, from_mono_ms, from_boot, reason FROM gaps WHERE to_wall_ms IS NULL "
        "ORDER BY id DESC LIMIT 1");
    if (gap.step() == SQLITE_ROW) {
        openGap_ = Gap{gap.integer(0), {gap.integer(1), gap.integer(2)}, gap.integer(3), std::nullopt, 0, gap.text(4)};
        return;
    }
    // No stop was recorded after the last sample: kivod or the computer died.
    SqliteStatement lastSample = db_.prepare("SELECT wall_ms, mono_ms, boot FROM samples ORDER BY id DESC LIMIT 1");
    if (lastSample.step() == SQLITE_ROW)
        openGap({lastSample.integer(0), lastSample.integer(1)}, lastSample.integer(2), "interrupted");
}

void HistoryWriter::addSample(const ModuleSample& sample)
{
    ModuleSample stored = sample;
    observe(stored.at);
    closeGap(stored.at);
    samples_.push_back(stored);
}

void HistoryWriter::addEvent(const Event& event)
{
    Event stored = event;
    observe(stored.sample.at);
    if (stored.kind == EventKind::ModuleGone)
        openGap(stored.sample.at, boot_, "module-gone");
    else if (stored.kind == EventKind::RecorderStop)
        openGap(stored.sample.at, boot_, "stopped");
    events_.push_back(std::move(stored));
}

void HistoryWriter::updateTrip(Trip& trip)
{
    TripRow row{trip, boot_, boot_};
    if (trip.id == 0) {
        row.trip.id = nextTripId_++;
    } else if (lastTrip_ && lastTrip_->trip.id == trip.id) {
        // A moment the store already holds keeps the boot it was seen in.
        if (sameInstant(trip.start, lastTrip_->trip.start))
            row.startBoot = lastTrip_->startBoot;
        if (sameInstant(trip.end, lastTrip_->trip.end))
            row.endBoot = lastTrip_->endBoot;
    }
    if (row.startBoot == boot_)
        correct(row.trip.start);
    if (row.endBoot == boot_)
        correct(row.trip.end);
    trip = row.trip;
    lastTrip_ = row;
    trips_[trip.id] = row;
}

void HistoryWriter::observe(Instant& at)
{
    correct(at);
    const int64_t offset = offsetOf(at);
    // A forward step that puts a plainly wrong clock right moves this boot's
    // earlier rows with it, so that queries by wall time find them.
    if (lastOffsetMs_ && offset - *lastOffsetMs_ > kClockStepMs && lastWallMs_ < plausibleFromMs_) {
        const int64_t delta = offset - *lastOffsetMs_;
        for (Correction& earlier : corrections_)
            earlier.deltaMs += delta;
        corrections_.push_back({*lastOffsetMs_, delta});
        pendingSteps_.push_back({*lastOffsetMs_, delta});
        correctPending();
    }
    lastOffsetMs_ = offset;
    lastWallMs_ = at.wallMs;
}

void HistoryWriter::correct(Instant& at) const
{
    for (const Correction& correction : corrections_) {
        if (std::llabs(offsetOf(at) - correction.staleOffsetMs) <= kSameOffsetMs) {
            at.wallMs += correction.deltaMs;
            return;
        }
    }
}

void HistoryWriter::correctGap(Gap& gap) const
{
    if (gap.fromBoot == boot_)
        correct(gap.from);
    if (gap.to && gap.toBoot == boot_)
        correct(*gap.to);
}

void HistoryWriter::correctPending()
{
    for (ModuleSample& sample : samples_)
        correct(sample.at);
    for (Event& event : events_)
        correct(event.sample.at);
    const auto correctTrip = [this](TripRow& row) {
        if (row.startBoot == boot_)
            correct(row.trip.start);
        if (row.endBoot == boot_)
            correct(row.trip.end);
    };
    if (lastTrip_)
        correctTrip(*lastTrip_);
    for (auto& [id, row] : trips_)
        correctTrip(row);
    for (auto& [id, gap] : gaps_)
        correctGap(gap);
    if (openGap_)
        correctGap(*openGap_);
    if (droppedGap_)
        correctGap(*droppedGap_);
}

void HistoryWriter::openGap(const Instant& at, int64_t boot, const char* reason)
{
    if (openGap_)
        return;
    openGap_ = Gap{nextGapId_++, at, boot, std::nullopt, 0, reason};
    gaps_[openGap_->id] = *openGap_;
}

void HistoryWriter::closeGap(const Instant& at)
{
    if (!openGap_)
        return;
    openGap_->to = at;
    openGap_->toBoot = boot_;
    gaps_[openGap_->id] = *openGap_;
    openGap_.reset();
}

void HistoryWriter::noteDropped()
{
    if (samples_.empty())
        return;
    if (!droppedGap_)
        droppedGap_ = Gap{nextGapId_++, samples_.front().at, boot_, std::nullopt, boot_, "not-written"};
    droppedGap_->to = samples_.back().at;
    gaps_[droppedGap_->id] = *droppedGap_;
}

bool HistoryWriter::commit()
{
    if (samples_.empty() && events_.empty() && trips_.empty() && gaps_.empty() && pendingSteps_.empty())
        return true;
    if (db_.exec("BEGIN IMMEDIATE") && writeBatch() && db_.exec("COMMIT")) {
        nextSampleId_ += static_cast<int64_t>(samples_.size());
        samples_.clear();
        events_.clear();
        trips_.clear();
        gaps_.clear();
        pendingSteps_.clear();
        droppedGap_.reset();
        lastError_.clear();
        return true;
    }
    const size_t samples = samples_.size();
    const size_t events = events_.size();
    fail("cannot write");
    if (samples + events > 0) {
        lastError_ += "; " + std::to_string(samples) + " samples and " + std::to_string(events) + " events dropped";
        noteDropped();
        samples_.clear();
        events_.clear();
    }
    return false;
}

void HistoryWriter::fail(const std::string& what)
{
    lastError_ = path_ + ": " + what + ": " + db_.errorMessage();
    db_.rollback();
}

bool HistoryWriter::applyShift()
{
    if (pendingSteps_.empty())
        return true;
    int64_t total = 0;
    for (const Correction& step : pendingSteps_)
        total += step.deltaMs;
    // Every stored row of this boot was recorded before the steps.
    for (const char* table : {"samples", "minutes", "hours", "events"}) {
        SqliteStatement shift =
            db_.prepare(std::string("UPDATE ") + table + " SET wall_ms = wall_ms + ? WHERE boot = ?");
        shift.bind(1, total);
        shift.bind(2, boot_);
        if (!shift.run())
            return false;
    }
    for (const char* sql : {"UPDATE gaps SET from_wall_ms = from_wall_ms + ? WHERE from_boot = ?",
                            "UPDATE gaps SET to_wall_ms = to_wall_ms + ? WHERE to_boot = ?"}) {
        SqliteStatement shift = db_.prepare(sql);
        shift.bind(1, total);
        shift.bind(2, boot_);
        if (!shift.run())
            return false;
    }
    // A trip's moments may come from before or after a step: each moves by
    // the steps it was recorded before.
    for (const Correction& step : pendingSteps_) {
        for (const char* end : {"start", "end"}) {
            const std::string wall = std::string(end) + "_wall_ms";
            const std::string mono = std::string(end) + "_mono_ms";
            SqliteStatement shift = db_.prepare("UPDATE trips SET " + wall + " = " + wall + " + ? WHERE " + end +
                                                "_boot = ? AND abs(" + wall + " - " + mono + " - ?) <= ?");
            shift.bind(1, step.deltaMs);
            shift.bind(2, boot_);
            shift.bind(3, step.staleOffsetMs);
            shift.bind(4, kSameOffsetMs);
            if (!shift.run())
                return false;
        }
    }
    return true;
}

bool HistoryWriter::writeBatch()
{
    if (!applyShift())
        return false;
    SqliteStatement gap = db_.prepare(
        "INSERT OR REPLACE INTO gaps(id, from_wall_ms, from_mono_ms, from_boot, to_wall_ms, to_mono_ms, to_boot, "
        "reason) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
    for (const auto& [id, each] : gaps_) {
        gap.bind(1, id);
        gap.bind(2, each.from.wallMs);
        gap.bind(3, each.from.monoMs);
        gap.bind(4, each.fromBoot);
        if (each.to) {
            gap.bind(5, each.to->wallMs);
            gap.bind(6, each.to->monoMs);
            gap.bind(7, each.toBoot);
        } else {
            gap.bindNull(5);
            gap.bindNull(6);
            gap.bindNull(7);
        }
        gap.bind(8, std::string_view(each.reason));
        if (!gap.run())
            return false;
    }

    std::string columns = "id, wall_ms, mono_ms, boot, connection, mode, state, input_flags, output_flags";
    for (const char* reading : kReadingColumns)
        columns += std::string(", ") + reading;
    SqliteStatement sample =
        db_.prepare("INSERT INTO samples(" + columns + ") VALUES (" + placeholders(9 + kReadingCount) + ")");
    int64_t id = nextSampleId_;
    for (const ModuleSample& each : samples_) {
        sample.bind(1, id++);
        sample.bind(2, each.at.wallMs);
        sample.bind(3, each.at.monoMs);
        sample.bind(4, boot_);
        bindModuleValues(sample, 5, each);
        if (!sample.run())
            return false;
    }

    const std::string eventFields = eventColumns().substr(std::string("id, ").size());
    SqliteStatement event =
        db_.prepare("INSERT INTO events(" + eventFields + ") VALUES (" + placeholders(10 + kReadingCount) + ")");
    for (const Event& each : events_) {
        bindEvent(event, each, boot_);
        if (!event.run())
            return false;
    }

    SqliteStatement trip =
        db_.prepare("INSERT OR REPLACE INTO trips(" + tripColumns() + ") VALUES (" + placeholders(14) + ")");
    for (const auto& [tripId, row] : trips_) {
        bindTrip(trip, row);
        if (!trip.run())
            return false;
    }
    return true;
}

void HistoryWriter::maintain(const Instant& now)
{
    const bool committed = commit();
    const int64_t minuteId = nextMinuteId_;
    const int64_t hourId = nextHourId_;
    // The raw samples are all in; a tier is settled for the next once it has caught up with its source.
    bool settled = true;
    const bool done = db_.exec("BEGIN IMMEDIATE") &&
                      rollUp("samples", "minutes", kMinuteMs, "minute_cursor", nextMinuteId_, now, settled) &&
                      rollUp("minutes", "hours", kHourMs, "hour_cursor", nextHourId_, now, settled) &&
                      prune("samples", "wall_ms", retention_.rawMs, meta("minute_cursor").value_or(0), now) &&
                      prune("minutes", "wall_ms", retention_.minuteMs, meta("hour_cursor").value_or(0), now) &&
                      prune("hours", "wall_ms", retention_.hourMs, std::nullopt, now) &&
                      prune("events", "wall_ms", retention_.hourMs, std::nullopt, now) &&
                      prune("trips", "end_wall_ms", retention_.hourMs, std::nullopt, now) &&
                      prune("gaps", "to_wall_ms", retention_.hourMs, std::nullopt, now) && db_.exec("COMMIT");
    if (!done) {
        // A failed commit has said so already, and what it dropped.
        if (committed)
            fail("cannot roll up or prune");
        else
            db_.rollback();
        nextMinuteId_ = minuteId;
        nextHourId_ = hourId;
    }
}

bool HistoryWriter::rollUp(const char* source, const char* target, int64_t periodMs, const char* cursorKey,
                           int64_t& nextId, const Instant& now, bool& settled)
{
    const int64_t cursor = meta(cursorKey).value_or(0);
    const bool fromSamples = std::string_view(source) == "samples";
    SqliteStatement rows = db_.prepare("SELECT " + (fromSamples ? sampleColumns() : tierColumns()) + " FROM " + source +
                                       " WHERE id > ? ORDER BY id LIMIT " + std::to_string(kRowsPerMaintain));
    rows.bind(1, cursor);
    SqliteStatement insert = db_.prepare(std::string("INSERT INTO ") + target + "(" + tierColumns() + ") VALUES (" +
                                         placeholders(9 + 3 * kReadingCount) + ")");
    TierBucket bucket(periodMs);
    int64_t rolled = cursor;
    const auto emit = [&] {
        rolled = bucket.lastId();
        TierRow row = bucket.take();
        row.id = nextId++;
        bindTierRow(insert, row);
        return insert.run();
    };
    int count = 0;
    int rc = SQLITE_ROW;
    while ((rc = rows.step()) == SQLITE_ROW) {
        const TierRow row = fromSamples ? sampleRow(rows) : tierRow(rows);
        if (!bucket.accepts(row) && !emit())
            return false;
        bucket.add(row);
        ++count;
    }
    if (rc != SQLITE_DONE)
        return false;
    // The last bucket is done once its period or its boot is over, or no row came for a whole
    // period, unless more rows for it are still to come from a source that is behind.
    const bool complete =
        bucket.boot() != boot_ || now.wallMs >= bucket.endMs() || now.monoMs - bucket.lastMonoMs() >= periodMs;
    settled = settled && count < kRowsPerMaintain;
    if (!bucket.empty() && settled && complete && !emit())
        return false;
    return rolled == cursor || setMeta(cursorKey, rolled);
}

bool HistoryWriter::prune(const char* table, const char* wallColumn, int64_t keepMs, std::optional<int64_t> upToId,
                          const Instant& now)
{
    // Oldest first, in the order recorded; a row further than the retention
    // from now either way has had its time (a clock far in the future once).
    SqliteStatement rows =
        db_.prepare(std::string("SELECT id, ") + wallColumn + " FROM " + table + (upToId ? " WHERE id <= ?" : "") +
                    " ORDER BY id LIMIT " + std::to_string(kRowsPerMaintain));
    if (upToId)
        rows.bind(1, *upToId);
    std::optional<int64_t> last;
    int rc = SQLITE_ROW;
    while ((rc = rows.step()) == SQLITE_ROW) {
        if (rows.isNull(1) || std::llabs(rows.integer(1) - now.wallMs) <= keepMs)
            break;
        last = rows.integer(0);
    }
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        return false;
    rows.reset();
    if (!last)
        return true;
    SqliteStatement remove = db_.prepare(std::string("DELETE FROM ") + table + " WHERE id <= ?");
    remove.bind(1, *last);
    return remove.run();
}

std::optional<int64_t> HistoryWriter::meta(const char* key)
{
    SqliteStatement value = db_.prepare("SELECT value FROM meta WHERE key = ?");
    value.bind(1, std::string_view(key));
    if (value.step() != SQLITE_ROW)
        return std::nullopt;
    return value.integer(0);
}

bool HistoryWriter::setMeta(const char* key, int64_t value)
{
    SqliteStatement set = db_.prepare("INSERT OR REPLACE INTO meta(key, value) VALUES (?, ?)");
    set.bind(1, std::string_view(key));
    set.bind(2, value);
    return set.run();
}

std::optional<Trip> HistoryWriter::openTrip() const { return leftOpen_; }

bool HistoryWriter::openTripThisBoot() const { return leftOpen_ && lastTrip_ && lastTrip_->endBoot == boot_; }

} // namespace kivo
