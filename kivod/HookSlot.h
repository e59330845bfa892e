// HookSlot: one hook kind's runs. A kind runs at most once at a time; the
// events that come meanwhile fold into one more run, with the latest of them
// (the state after a burst is what a hook must act on), and the events that
// got no run of their own are counted and passed on. Failures are judged in
// episodes: the first is reported, the rest stay silent until a run works.
#ifndef KIVO_HOOKSLOT_H
#define KIVO_HOOKSLOT_H

#include "HookCall.h"

#include <cstdint>
#include <optional>

namespace kivo {

class HookSlot {
public:
    enum class Report { None, Failure, Recovery };

    // An event of this kind: the call to start now, or none while a run is
    // under way (then it waits in place of the one before, which is counted).
    std::optional<HookCall> offer(HookCall call);
    // The run under way ended: the waiting call to start now, if any, with
    // the count of the events it stands for besides its own.
    std::optional<HookCall> finished();
    // The outcome of a run, and what of it to report.
    Report judge(bool failed);

    bool running() const { return running_; }
    // Events of this kind that will not run, at a stop: the waiting one and
    // those it replaced.
    int64_t unrun() const { return pending_ ? missed_ + pending_->missed + 1 : 0; }

private:
    bool running_ = false;
    std::optional<HookCall> pending_;
    int64_t missed_ = 0;
    bool failing_ = false;
};

} // namespace kivo

#endif
