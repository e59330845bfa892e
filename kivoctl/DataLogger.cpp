#include "DataLogger.h"

#include "ExitCode.h"
#include "LogFile.h"
#include "LogFormat.h"
#include "ModuleSession.h"
#include "Output.h"
#include "StatusSnapshot.h"
#include "StopSignals.h"
#include "TimeText.h"
#include "kivo/kivolib.h"

#include <memory>
#include <sys/stat.h>

namespace {

// Rows are taken half a second into a wall-clock second, so the whole
// seconds in their Sec column step by exactly the interval.
constexpr long kHalfSecondNs = 500'000'000;
// How soon a module that goes or comes is said, between rows.
constexpr long kPresenceCheckNs = 250'000'000;

class Destination {
public:
    // Only a new regular file is written: an existing name that is a
    // folder, a device or a pipe is refused instead of logging beside it.
    static bool Usable(const std::string& fileName, std::string& error)
    {
        struct stat existing {};
        if (fileName.empty() || ::stat(fileName.c_str(), &existing) != 0 || S_ISREG(existing.st_mode))
            return true;
        error = "Not a regular file";
        return false;
    }
    bool Open(const std::string& fileName, std::string& error)
    {
        if (fileName.empty())
            return true;
        if (!Usable(fileName, error))
            return false;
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

// Says on stderr when the module goes and when it comes back.
class Presence {
public:
    bool Check()
    {
        const bool present = isKIVOConnected() != KIVO_DISCONNECTED;
        if (present != m_present)
            std::fputs(present ? "kivoctl: the module is back\n"
                               : "kivoctl: the module went away; rows have empty readings until it is back\n",
                       stderr);
        m_present = present;
        return present;
    }

private:
    bool m_present = true;
};

std::string row(std::time_t start, bool present, bool isoTimes)
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    const std::int64_t elapsed = static_cast<std::int64_t>(now) - start;
    const std::string time = isoTimes ? LocalIsoTime(local) + "," : std::string();
    StatusSnapshot snapshot;
    snapshot.connState = isKIVOConnected();
    ReadLiveValues(snapshot);
    const unsigned inputFlags = getKIVOInputFlags();
    const unsigned outputFlags = getKIVOOutputFlags();
    // The library zeroes the readings as the module goes: looked at again
    // after reading, so a row never takes those zeros for readings.
    if (!present || isKIVOConnected() == KIVO_DISCONNECTED)
        return time + LogRowWithoutModule(elapsed, local);
    return time + LogRow(elapsed, local, snapshot, inputFlags, outputFlags);
}

// Sleeps until the row's time, saying meanwhile when the module goes or
// comes; true when a stop signal came first.
bool waitForRow(StopSignals& stop, const timespec& due, Presence& presence)
{
    for (;;) {
        timespec step{};
        clock_gettime(CLOCK_REALTIME, &step);
        step.tv_nsec += kPresenceCheckNs;
        if (step.tv_nsec >= 1'000'000'000) {
            step.tv_sec += 1;
            step.tv_nsec -= 1'000'000'000;
        }
        const bool last = step.tv_sec > due.tv_sec || (step.tv_sec == due.tv_sec && step.tv_nsec >= due.tv_nsec);
        if (stop.WaitUntil(last ? due : step))
            return true;
        if (last)
            return false;
        presence.Check();
    }
}

} // namespace

int RunDataLog(const LogOptions& options)
{
    // A wrong target is said before any wait for the module.
    std::string error;
    if (!Destination::Usable(options.fileName, error))
        return Fail(kExitIoError, "the log file " + options.fileName + " cannot be created: " + error);

    StopSignals stop;
    ModuleSession session;
    if (!session.WaitForModule()) {
        if (!options.wait)
            return Fail(kExitNoModule, "no module");
        std::fputs("kivoctl: no module yet; waiting for one\n", stderr);
        if (!session.WaitForModule(stop))
            return kExitDone;
        std::fputs("kivoctl: the module is there\n", stderr);
    }

    Destination destination;
    if (!destination.Open(options.fileName, error))
        return Fail(kExitIoError, "the log file " + options.fileName + " cannot be created: " + error);
    if (destination.Name() != options.fileName)
        std::fprintf(stderr, "kivoctl: %s exists; logging to %s\n", options.fileName.c_str(),
                     destination.Name().c_str());
    const std::string header = options.isoTimes ? std::string("Time,") + kLogHeader : std::string(kLogHeader);
    if (const int status = destination.Write(header); status >= 0)
        return status;

    Presence presence;
    const std::time_t start = std::time(nullptr);
    for (std::time_t tick = start + options.intervalSeconds;; tick += options.intervalSeconds) {
        // After the clock jumped forward, go on from now instead of making
        // up the rows in between.
        const std::time_t now = std::time(nullptr);
        if (tick < now)
            tick = now + options.intervalSeconds - (now - start) % options.intervalSeconds;
        if (waitForRow(stop, timespec{tick, kHalfSecondNs}, presence))
            return kExitDone;
        if (const int status = destination.Write(row(start, presence.Check(), options.isoTimes)); status >= 0)
            return status;
    }
}
