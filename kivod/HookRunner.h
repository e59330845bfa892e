// HookRunner: runs the commands the configuration names for event kinds,
// on a thread of its own, so the record loop only hands an event over. Each
// kind runs at most once at a time (HookSlot), within a time limit, its
// output going to kivod's journal (HookOutput) and its failures reported
// once an episode.
#ifndef KIVO_HOOKRUNNER_H
#define KIVO_HOOKRUNNER_H

#include "HookCall.h"
#include "HookOutput.h"
#include "HookProcess.h"
#include "HookSlot.h"
#include "Journal.h"
#include "RecordObserver.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace kivo {

class HookRunner : public RecordObserver {
public:
    using Log = std::function<void(Priority, const std::string&)>;

    // A run still going this long after SIGTERM (a time-out, kivod's stop)
    // gets SIGKILL.
    static constexpr int64_t kGraceMs = 1000;

    // hooks: kind -> argv. log takes kivod's journal lines (tests read them).
    HookRunner(std::map<std::string, std::vector<std::string>> hooks, int64_t timeoutMs, Log log = journalLine);
    // Stops the runs under way (SIGTERM, then SIGKILL after kGraceMs) and
    // the thread; events still waiting do not run.
    ~HookRunner() override;

    void recorded(const Event& event) override;
    void tripEnded(const Trip& trip) override;

private:
    struct Kind {
        std::vector<std::string> argv;
        HookSlot slot;
        HookOutput output;
        std::unique_ptr<HookProcess> process;
        int64_t deadlineMs = 0; // monotonic: the time limit, then the end of the grace
        bool stopping = false;  // SIGTERM sent
        bool timedOut = false;
    };

    void wake();
    void loop();
    void start(const std::string& name, Kind& kind, std::optional<HookCall> call);
    void readOutput(const std::string& name, Kind& kind);
    void lastOutput(const std::string& name, Kind& kind);
    void expire(Kind& kind);
    void end(const std::string& name, Kind& kind);
    void judge(const std::string& name, Kind& kind, bool failed, const std::string& failure);
    void stopAll();

    const int64_t timeoutMs_;
    const Log log_;
    std::map<std::string, Kind> kinds_; // the thread's alone, once it runs
    std::set<std::string> configured_;  // kinds_'s names, for the record loop
    std::optional<Trip> endedTrip_;     // the record loop's: the trip its next trip-end event ended

    std::mutex mutex_;
    std::map<std::string, HookCall> incoming_; // by kind: the latest, with the count it replaced
    bool stop_ = false;
    int wakeFd_ = -1; // an eventfd

    std::thread thread_;
};

} // namespace kivo

#endif
