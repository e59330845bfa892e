#include "DataLogger.h"

#include "ExitCode.h"
#include "LogFile.h"
#include "LogFormat.h"
#include "Output.h"
#include "StatusSnapshot.h"
#include "StopSignals.h"
#include "kivolib.h"

#include <memory>

namespace {

// Rows are taken half a second into a wall-clock second, so the whole
// seconds in their Sec column step by exactly the interval.
constexpr long kHalfSecondNs = 500'000'000;

class Destination {
public:
    bool Open(const std::string& fileName, std::string& error)
    {
        if (fileName.empty())
            return true;
        m_file = LogFile::Create(fileName, error);
        return m_file != nullptr;
    }
    const std::string Name() const { return m_file ? m_file->Name() : std::string(); }
    // Returns the exit status to end with, or -1 to go on.
    int Write(const std::string& text)
    {
        if (!m_file)
            return Print(text) ? -1 : PrintFailure();
        std::string error;
        if (m_file->Write(text, error))
            return -1;
        return Fail(kExitIoError, "writing to the log file " + m_file->Name() + " failed: " + error);
    }

private:
    std::unique_ptr<LogFile> m_file;
};

std::string row(std::time_t start)
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    StatusSnapshot snapshot;
    snapshot.connState = isKIVOConnected();
    ReadLiveValues(snapshot);
    return LogRow(static_cast<std::int64_t>(now) - start, local, snapshot, getKIVOInputFlags(), getKIVOOutputFlags());
}

} // namespace

int RunDataLog(StopSignals& stop, int intervalSeconds, const std::string& fileName)
{
    Destination destination;
    std::string error;
    if (!destination.Open(fileName, error))
        return Fail(kExitIoError, "the log file " + fileName + " cannot be created: " + error);
    if (destination.Name() != fileName)
        std::fprintf(stderr, "kivoctl: %s exists; logging to %s\n", fileName.c_str(), destination.Name().c_str());
    if (const int status = destination.Write(kLogHeader); status >= 0)
        return status;

    const std::time_t start = std::time(nullptr);
    for (std::time_t tick = start + intervalSeconds;; tick += intervalSeconds) {
        // After the clock jumped forward, go on from now instead of making
        // up the rows in between.
        const std::time_t now = std::time(nullptr);
        if (tick < now)
            tick = now + intervalSeconds - (now - start) % intervalSeconds;
        if (stop.WaitUntil(timespec{tick, kHalfSecondNs}))
            return kExitDone;
        if (const int status = destination.Write(row(start)); status >= 0)
            return status;
    }
}
