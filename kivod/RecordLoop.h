// kivod's life once the history and the library are open: polls the module
// every poll period, feeds the recorder, commits every commit period, rolls
// the tiers up every minute and keeps systemd told, until SIGTERM or SIGINT.
#ifndef KIVO_RECORDLOOP_H
#define KIVO_RECORDLOOP_H

#include "CountingSink.h"
#include "HistoryWriter.h"
#include "ModuleReader.h"
#include "ObservingSink.h"
#include "RecordObserver.h"
#include "Recorder.h"
#include "ServiceNotifier.h"

#include <csignal>
#include <string>
#include <vector>

namespace kivo {

struct LoopSettings {
    int64_t pollMs = 250;
    int64_t commitMs = 10000;
    std::string databasePath; // for the status line
};

class RecordLoop {
public:
    RecordLoop(HistoryWriter& writer, const RecorderSettings& recorder, const LoopSettings& settings);

    // Before run(); the observer outlives the loop.
    void addObserver(RecordObserver& observer) { observers_.push_back(&observer); }

    // Runs until one of the stop signals (blocked in every thread by the
    // caller) arrives, then stores the last batch; false when it could not.
    bool run(const sigset_t& stopSignals, ServiceNotifier& notifier);

private:
    bool commit();
    std::string statusText() const;

    HistoryWriter& writer_;
    LoopSettings settings_;
    std::vector<RecordObserver*> observers_;
    CountingSink counter_;
    ObservingSink observing_;
    Recorder recorder_;
    ModuleReader reader_;
    bool connected_ = false;
    bool storeFailing_ = false; // said once in the journal, until a commit succeeds
};

} // namespace kivo

#endif
