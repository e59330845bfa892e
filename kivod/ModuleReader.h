// Reads the module through libkivo into the recorder's sample, and the two
// limits the alerts compare against (VIN_OFF, TEMP_LIMIT) from the module's
// own parameters, read once a connection.
#ifndef KIVO_MODULEREADER_H
#define KIVO_MODULEREADER_H

#include "HistoryRecords.h"
#include "ModuleStatus.h"
#include "Recorder.h"

namespace kivo {

class ModuleReader {
public:
    // Also starts and follows the parameter read; at is the moment to stamp.
    ModuleSample read(const Instant& at);
    // All the last read saw, for what kivod tells beyond its database.
    const ModuleStatus& status() const { return status_; }
    // NaN until this connection's parameters have been read.
    const ModuleLimits& limits() const { return limits_; }

private:
    void followParameterRead(uint8_t connection, int64_t monoMs);
    static double parameterValue(const char* name, int& index);

    ModuleStatus status_;
    bool reading_ = false; // our own parameter read runs
    bool haveLimits_ = false;
    int64_t retryAtMs_ = 0; // a failed read is tried again from then
    ModuleLimits limits_;
    int vinOffIndex_ = -1;
    int tempLimitIndex_ = -1;
};

} // namespace kivo

#endif
