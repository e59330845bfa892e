// The one library instance behind the C functions: the snapshot and the PC
// copy (which outlive open and close, so getters always answer), and while
// open, the session of back end, link and runner. Start functions check
// here, on the caller's thread, whether the work can start at all, so a
// refusal is visible in the state byte before they return.
#ifndef KIVO_LIBRARY_H
#define KIVO_LIBRARY_H

#include "engine/Snapshot.h"
#include "parameters/ParameterCopy.h"
#include "protocol/ModuleControl.h"

#include <cstdint>
#include <memory>

namespace kivo {

class Library {
public:
    static constexpr int kDefaultRefreshMs = 400;
    static constexpr int kMinimumRefreshMs = 10;
    static constexpr int kMaximumRefreshMs = 10'000;

    static Library& instance();
    ~Library();

    bool open(int refreshMs);
    void close();
    // The back end in use: "usb", "socket", "sim" or "none" (also while closed).
    const char* backend() const;

    Snapshot& snapshot() { return snapshot_; }
    ParameterCopy& parameters() { return parameters_; }

    bool startLoad(bool toFile, int reserved);
    bool startSave(bool fromFile);
    bool sendCommand(int command, int value);
    bool sendRaw(int count, const unsigned char* bytes);
    bool restart(bool bootloader);

    // Test control.
    void useDrivenClock(bool driven) { drivenClock_ = driven; }
    void useHidrawLoopback(bool loopback) { hidrawLoopback_ = loopback; }
    bool advance(int64_t ms);
    // Applies command to the simulated module (embedded or the service's)
    // at the link's present time; false without one or when refused.
    bool control(const ModuleControl& command);

private:
    struct Session;

    Library();
    bool refuseTransfer(std::atomic<uint8_t>& state, uint8_t kind, int reserved, const char* name);
    int64_t sessionNow() const;

    Snapshot snapshot_;
    ParameterCopy parameters_;
    bool drivenClock_ = false;
    bool hidrawLoopback_ = false;
    std::unique_ptr<Session> session_;
};

}  // namespace kivo

#endif
