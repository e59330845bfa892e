// What kivod tells the world beyond its database: a metrics server, a
// broker, hooks. Called on the record loop's thread, so every call returns
// at once: an observer hands slow work to a thread of its own.
#ifndef KIVO_RECORDOBSERVER_H
#define KIVO_RECORDOBSERVER_H

#include "HistoryRecords.h"
#include "ModuleStatus.h"

#include <string>

namespace kivo {

class RecordObserver {
public:
    virtual ~RecordObserver() = default;
    // Every poll, after the recorder has judged it.
    virtual void polled(const ModuleStatus& status, const ModuleSample& sample)
    {
        (void)status;
        (void)sample;
    }
    // Every event, as the recorder emits it.
    virtual void recorded(const Event& event) { (void)event; }
    // Once a trip, when it gets its ending.
    virtual void tripEnded(const Trip& trip) { (void)trip; }
    // A few words for systemd's status line ("metrics on 127.0.0.1:9873");
    // empty for none. Asked every poll.
    virtual std::string statusText() const { return {}; }
};

} // namespace kivo

#endif
