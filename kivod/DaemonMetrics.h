// kivod's page for Prometheus and its server: the module's live metrics
// from the last poll, as kivoctl metrics prints them, and what kivod
// counted since it started (events, trips, energy, the last crank). The
// record loop feeds it and the server's thread reads it; each holds the
// lock only to copy, so the loop never waits on a client.
#ifndef KIVO_DAEMONMETRICS_H
#define KIVO_DAEMONMETRICS_H

#include "MetricsServer.h"
#include "ModuleStatus.h"
#include "RecordObserver.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace kivo {

class DaemonMetrics : public RecordObserver {
public:
    // Counts from now; version is kivod's.
    explicit DaemonMetrics(std::string version);

    void polled(const ModuleStatus& status, const ModuleSample& sample) override;
    void recorded(const Event& event) override;
    void tripEnded(const Trip& trip) override;

    std::string statusText() const override;

    // Serves the page on listen ("127.0.0.1:9873"), before the loop runs.
    // When it cannot, it says so in the journal and the status line, and
    // kivod records on without it.
    void serve(const std::string& listen);
    // The whole page, in Prometheus's text format.
    std::string text() const;

private:
    // Counters start at 0 for every kind and ending, so rate() sees the
    // first one.
    struct Counts {
        std::vector<int64_t> events;          // by EventKind
        std::vector<int64_t> trips;           // by TripEnd
        double energyWh = 0.0;                // of the trips that ended
        std::optional<double> lastCrankVolts; // of the last trip that measured one
    };

    const std::string version_;
    const double startSeconds_; // on the wall clock
    mutable std::mutex mutex_;
    ModuleStatus status_;
    Counts counts_;
    std::string statusWords_;               // only the loop's thread reads them
    std::unique_ptr<MetricsServer> server_; // last: stopped before the rest goes
};

} // namespace kivo

#endif
