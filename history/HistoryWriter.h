// kivod's side of the history database: keeps what the recorder hands it in
// memory and writes it in one transaction a commit (few writes, for flash),
// rolls samples up into minute and hour tiers and prunes every tier.
#ifndef KIVO_HISTORYWRITER_H
#define KIVO_HISTORYWRITER_H

#include "HistoryPaths.h"
#include "RecordRows.h"
#include "RecordSink.h"
#include "SqliteConnection.h"
#include "WriterLock.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kivo {

// How long each tier is kept; events, trips and gaps go with the hour tier.
struct Retention {
    int64_t rawMs = 48LL * 3600 * 1000;
    int64_t minuteMs = 30LL * 24 * 3600 * 1000;
    int64_t hourMs = 2LL * 365 * 24 * 3600 * 1000;
};

class HistoryWriter : public RecordSink {
public:
    // Creates the database (and its folder) or brings an older one up to
    // date. Refuses, with nullopt and a one-line error, a newer schema (the
    // file is left as it is), a file that is not ours, and a second writer
    // on the same file. bootId names this boot; rows keep it.
    static std::unique_ptr<HistoryWriter> open(const std::string& path, const Retention& retention, std::string& error,
                                               const std::string& bootId = currentBootId());
    // What was not committed is not written.
    ~HistoryWriter() override;

    void addSample(const ModuleSample& sample) override;
    void addEvent(const Event& event) override;
    // Sets a new trip's id at once; its row is written with the next commit.
    void updateTrip(Trip& trip) override;

    // Writes what was added since the last commit in one transaction. On a
    // failure (a full disk) the samples and events are dropped, recorded as
    // a gap once writing works again, and lastError() says why; trips are
    // kept for the next commit.
    bool commit();
    // Commits, then rolls complete minutes and hours up and prunes each tier
    // by its retention, a bounded amount of work a call.
    void maintain(const Instant& now);
    // The trip an earlier run left open, if any.
    std::optional<Trip> openTrip() const;
    // Whether that trip was last stored in this boot, so its monotonic
    // times go on.
    bool openTripThisBoot() const;
    // Empty after a commit that worked.
    const std::string& lastError() const { return lastError_; }

private:
    struct Gap {
        int64_t id = 0;
        Instant from;
        int64_t fromBoot = 0;
        std::optional<Instant> to;
        int64_t toBoot = 0;
        std::string reason;
    };
    // A clock step put right: instants that still carry the old offset
    // (wall minus monotonic) move by delta.
    struct Correction {
        int64_t staleOffsetMs = 0;
        int64_t deltaMs = 0;
    };

    HistoryWriter(const std::string& path, const Retention& retention);
    bool prepare(const std::string& bootId, std::string& error);
    bool useWriteAheadLog();
    void loadState();

    void observe(Instant& at);
    void correct(Instant& at) const;
    void correctPending();
    void openGap(const Instant& at, int64_t boot, const char* reason);
    void closeGap(const Instant& at);
    void noteDropped();
    void correctGap(Gap& gap) const;

    bool writeBatch();
    bool applyShift();
    bool rollUp(const char* source, const char* target, int64_t periodMs, const char* cursorKey, int64_t& nextId,
                const Instant& now, bool& settled);
    bool prune(const char* table, const char* wallColumn, int64_t keepMs, std::optional<int64_t> upToId,
               const Instant& now);
    std::optional<int64_t> meta(const char* key);
    bool setMeta(const char* key, int64_t value);
    void fail(const std::string& what);

    std::string path_;
    Retention retention_;
    WriterLock lock_;
    SqliteConnection db_;
    int64_t boot_ = 0;

    std::vector<ModuleSample> samples_;
    std::vector<Event> events_;
    std::map<int64_t, TripRow> trips_;
    std::map<int64_t, Gap> gaps_;
    std::vector<Correction> pendingSteps_; // each step once, in order, for the rows already stored

    int64_t nextSampleId_ = 1;
    int64_t nextMinuteId_ = 1;
    int64_t nextHourId_ = 1;
    int64_t nextTripId_ = 1;
    int64_t nextGapId_ = 1;

    std::optional<Trip> leftOpen_;
    std::optional<TripRow> lastTrip_; // the latest trip stored or updated, with its boots
    std::optional<Gap> openGap_;
    std::optional<Gap> droppedGap_;

    std::optional<int64_t> lastOffsetMs_;
    int64_t lastWallMs_ = 0;
    int64_t plausibleFromMs_ = 0;
    std::vector<Correction> corrections_; // every step so far, each to the current offset

    std::string lastError_;
};

} // namespace kivo

#endif
