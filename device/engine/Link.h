// The link: talks to the module over a transport, refreshes the snapshot
// once a period, notices the module coming and going, runs the transfers a
// parameter at a time with progress, and reads and writes the settings file.
// step() does what is due at a given time and never waits, so a thread or a
// test's driven clock can run it alike.
#ifndef KIVO_LINK_H
#define KIVO_LINK_H

#include "engine/RequestQueue.h"
#include "engine/Snapshot.h"
#include "parameters/ParameterCopy.h"
#include "parameters/SettingsFile.h"
#include "protocol/FrameCodec.h"
#include "transport/Transport.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace kivo {

class Link {
public:
    static constexpr int kTransferStepsPerRefresh = 5;
    static constexpr int64_t kRestartTimeoutMs = 10'000;

    Link(Transport& transport, Snapshot& snapshot, ParameterCopy& parameters, RequestQueue& requests,
         SettingsFile settings, int refreshMs);

    void step(int64_t nowMs);
    int64_t nextDue(int64_t nowMs) const;

    // For the debug trail: "load (module to PC)".
    static const char* transferName(bool load, bool file);

private:
    enum class Phase { Absent, Present, Restarting };
    static constexpr int kLoadAttempts = 3;

    struct Transfer {
        bool load = true;
        bool file = false;
        bool fileRead = false;
        bool begun = false;
        int attempts = 0;  // loads read again when another program saved meanwhile
        ParameterValues values{};
        std::optional<uint32_t> revision;  // load: read at; save from the PC copy: based on
        std::optional<uint8_t> token;      // save: the module's staged set for it
        std::size_t position = 0;
        int64_t due = 0;
    };

    std::optional<Frame> exchange(uint8_t type, std::vector<uint8_t> payload = {});
    void handle(Request& request);
    void restart(bool bootloader);
    void refresh();
    bool connect();
    bool readLive();
    bool readParameters(ParameterValues& values);
    bool readRevision(std::optional<uint32_t>& revision);
    void goAbsent(const char* reason);
    // The module gave no valid reply to a request of this type.
    void goAbsent(uint8_t unanswered);
    // Another program restarted the module.
    void goRestarting();

    void startTransfer(Request& request);
    void advanceTransfer();
    bool beginTransfer(Transfer& transfer);
    bool moveOneParameter(Transfer& transfer);
    void completeTransfer(Transfer& transfer);
    void completeLoad(Transfer& transfer);
    // Ends a save the module answered with a refusal.
    void endRefusedSave(Transfer& transfer, const Frame& reply);
    void finishTransfer(uint8_t code);
    std::atomic<uint8_t>& transferState(const Transfer& transfer);

    Transport& transport_;
    Snapshot& snapshot_;
    ParameterCopy& parameters_;
    RequestQueue& requests_;
    SettingsFile settings_;
    const int refreshMs_;
    const int transferStepMs_;
    const std::vector<int> indexes_;

    int64_t now_ = 0;
    int64_t nextRefresh_ = 0;
    int64_t restartDeadline_ = 0;
    Phase phase_ = Phase::Absent;
    bool restartingReply_ = false;  // the last exchange was answered for a module that restarts
    std::optional<Transfer> transfer_;
};

}  // namespace kivo

#endif
