#include "HookRunner.h"

#include "HookEnvironment.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <poll.h>
#include <sys/eventfd.h>
#include <system_error>
#include <unistd.h>

extern char** environ;

namespace kivo {
namespace {

int64_t monotonicMs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
}

bool readable(int fd)
{
    pollfd entry{fd, POLLIN, 0};
    return poll(&entry, 1, 0) > 0;
}

std::string signalName(int signal)
{
    const char* name = sigabbrev_np(signal);
    return name != nullptr ? std::string("SIG") + name : "signal " + std::to_string(signal);
}

std::string seconds(int64_t ms)
{
    return ms % 1000 == 0 ? std::to_string(ms / 1000) + " s" : std::to_string(ms) + " ms";
}

} // namespace

HookRunner::HookRunner(std::map<std::string, std::vector<std::string>> hooks, int64_t timeoutMs, Log log)
    : timeoutMs_(timeoutMs), log_(std::move(log))
{
    for (auto& [name, argv] : hooks) {
        if (!argv.empty())
            kinds_[name].argv = std::move(argv);
    }
    for (const auto& entry : kinds_)
        configured_.insert(entry.first);
    wakeFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    thread_ = std::thread([this] { loop(); });
}

HookRunner::~HookRunner()
{
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake();
    thread_.join();
    close(wakeFd_);
}

void HookRunner::recorded(const Event& event)
{
    std::optional<Trip> trip;
    if (event.kind == EventKind::TripEnd)
        trip.swap(endedTrip_);
    const std::optional<std::string> kind = hookKind(event);
    if (!kind || configured_.count(*kind) == 0)
        return;
    {
        std::lock_guard lock(mutex_);
        auto [slot, added] = incoming_.try_emplace(*kind);
        const int64_t missed = added ? 0 : slot->second.missed + 1;
        slot->second = HookCall{*kind, event, std::move(trip), missed};
    }
    wake();
}

void HookRunner::tripEnded(const Trip& trip) { endedTrip_ = trip; }

void HookRunner::wake()
{
    const uint64_t one = 1;
    // A full counter already wakes the thread.
    [[maybe_unused]] const ssize_t written = write(wakeFd_, &one, sizeof one);
}

void HookRunner::loop()
{
    for (;;) {
        std::vector<pollfd> fds{{wakeFd_, POLLIN, 0}};
        const int64_t now = monotonicMs();
        int64_t waitMs = -1;
        for (auto& [name, kind] : kinds_) {
            if (!kind.process)
                continue;
            fds.push_back({kind.process->endFd(), POLLIN, 0});
            if (kind.process->outputFd() >= 0)
                fds.push_back({kind.process->outputFd(), POLLIN, 0});
            const int64_t left = std::max<int64_t>(0, kind.deadlineMs - now);
            waitMs = waitMs < 0 ? left : std::min(waitMs, left);
        }
        poll(fds.data(), fds.size(), static_cast<int>(waitMs));
        uint64_t count = 0;
        [[maybe_unused]] const ssize_t got = read(wakeFd_, &count, sizeof count);

        std::map<std::string, HookCall> calls;
        {
            std::lock_guard lock(mutex_);
            if (stop_)
                break;
            calls.swap(incoming_);
        }
        for (auto& [name, call] : calls) {
            Kind& kind = kinds_.at(name);
            start(name, kind, kind.slot.offer(std::move(call)));
        }
        for (auto& [name, kind] : kinds_) {
            if (!kind.process)
                continue;
            readOutput(name, kind);
            if (readable(kind.process->endFd())) {
                end(name, kind);
            } else if (monotonicMs() >= kind.deadlineMs) {
                expire(kind);
            }
        }
    }
    stopAll();
}

void HookRunner::start(const std::string& name, Kind& kind, std::optional<HookCall> call)
{
    while (call) {
        if (call->missed > 0)
            log_(Priority::Notice,
                 "hook " + name + ": " + std::to_string(call->missed) +
                     (call->missed == 1 ? " event got no run of its own" : " events got no run of their own") +
                     "; it runs for the latest");
        int error = 0;
        kind.process = HookProcess::start(kind.argv, hookEnvironment(*call, environ), error);
        if (kind.process) {
            kind.deadlineMs = monotonicMs() + timeoutMs_;
            kind.stopping = false;
            kind.timedOut = false;
            return;
        }
        judge(name, kind, true, "cannot run " + kind.argv[0] + ": " + std::generic_category().message(error));
        call = kind.slot.finished();
    }
}

void HookRunner::readOutput(const std::string& name, Kind& kind)
{
    for (const std::string& line : kind.output.take(kind.process->readOutput()))
        log_(Priority::Info, "hook " + name + ": " + line);
}

// The run ended: what it wrote before; a process it left behind may keep
// the pipe open, and is not read any further.
void HookRunner::lastOutput(const std::string& name, Kind& kind)
{
    readOutput(name, kind);
    kind.process->closeOutput();
    for (const std::string& line : kind.output.finish())
        log_(Priority::Info, "hook " + name + ": " + line);
}

// The time limit: SIGTERM to the group, then SIGKILL once the grace is over.
void HookRunner::expire(Kind& kind)
{
    if (!kind.stopping) {
        kind.process->signalGroup(SIGTERM);
        kind.stopping = true;
        kind.timedOut = true;
        kind.deadlineMs = monotonicMs() + kGraceMs;
    } else {
        kind.process->signalGroup(SIGKILL);
        kind.deadlineMs = monotonicMs() + 60'000; // it ends now; the end is seen by its pidfd
    }
}

void HookRunner::end(const std::string& name, Kind& kind)
{
    lastOutput(name, kind);
    // A timed-out run's group goes with it.
    if (kind.stopping)
        kind.process->signalGroup(SIGKILL);
    const HookProcess::Ending ending = kind.process->reap();
    kind.process.reset();

    const std::string& program = kind.argv[0];
    if (kind.timedOut)
        judge(name, kind, true, program + " ran longer than " + seconds(timeoutMs_) + " and was stopped");
    else if (ending.signalled)
        judge(name, kind, true, program + " was killed by " + signalName(ending.code));
    else if (ending.code != 0)
        judge(name, kind, true, program + " failed with exit status " + std::to_string(ending.code));
    else
        judge(name, kind, false, {});
    start(name, kind, kind.slot.finished());
}

void HookRunner::judge(const std::string& name, Kind& kind, bool failed, const std::string& failure)
{
    switch (kind.slot.judge(failed)) {
    case HookSlot::Report::Failure:
        log_(Priority::Warning, "hook " + name + ": " + failure + " (not reported again until it works)");
        break;
    case HookSlot::Report::Recovery:
        log_(Priority::Notice, "hook " + name + " works again");
        break;
    case HookSlot::Report::None:
        break;
    }
}

// kivod stops: the runs under way get SIGTERM, and SIGKILL after the grace.
void HookRunner::stopAll()
{
    const int64_t killAt = monotonicMs() + kGraceMs;
    for (auto& [name, kind] : kinds_) {
        if (!kind.process)
            continue;
        kind.process->signalGroup(SIGTERM);
        log_(Priority::Notice, "hook " + name + ": stopped, as kivod stops");
    }
    for (;;) {
        std::vector<pollfd> fds;
        for (auto& [name, kind] : kinds_) {
            if (kind.process)
                fds.push_back({kind.process->endFd(), POLLIN, 0});
        }
        const int64_t left = killAt - monotonicMs();
        if (fds.empty() || left <= 0)
            break;
        poll(fds.data(), fds.size(), static_cast<int>(left));
        for (auto& [name, kind] : kinds_) {
            if (kind.process && readable(kind.process->endFd())) {
                lastOutput(name, kind);
                kind.process.reset();
            }
        }
    }
    std::lock_guard lock(mutex_);
    for (auto& [name, kind] : kinds_) {
        if (kind.process) {
            lastOutput(name, kind);
            kind.process.reset(); // SIGKILL to the group, and reaped
        }
        const auto waiting = incoming_.find(name);
        const int64_t unrun = kind.slot.unrun() + (waiting != incoming_.end() ? waiting->second.missed + 1 : 0);
        if (unrun > 0)
            log_(Priority::Notice, "hook " + name + ": " + std::to_string(unrun) +
                                       (unrun == 1 ? " event does" : " events do") + " not run, kivod stops");
    }
}

} // namespace kivo
