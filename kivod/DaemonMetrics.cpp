#include "DaemonMetrics.h"

#include "Journal.h"
#include "ModuleMetrics.h"

#include <chrono>
#include <cmath>
#include <utility>

namespace kivo {
namespace {

// Every kind and ending that has a name: the tables in HistoryRecords name
// each value of their enum, and no more.
std::vector<int64_t> zeroPerEventKind()
{
    int kinds = 0;
    while (*eventKindName(static_cast<EventKind>(kinds)))
        ++kinds;
    return std::vector<int64_t>(kinds, 0);
}

std::vector<int64_t> zeroPerTripEnd()
{
    int ends = 0;
    while (*tripEndName(static_cast<TripEnd>(ends)))
        ++ends;
    return std::vector<int64_t>(ends, 0);
}

void sample(std::string& text, const std::string& name, const std::string& labels, const std::string& value)
{
    text += name + (labels.empty() ? "" : "{" + labels + "}") + " " + value + "\n";
}

} // namespace

DaemonMetrics::DaemonMetrics(std::string version)
    : version_(std::move(version)),
      startSeconds_(std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count())
{
    counts_.events = zeroPerEventKind();
    counts_.trips = zeroPerTripEnd();
}

void DaemonMetrics::polled(const ModuleStatus& status, const ModuleSample& /*sample*/)
{
    const std::lock_guard<std::mutex> lock(mutex_);
    status_ = status;
}

void DaemonMetrics::recorded(const Event& event)
{
    const std::lock_guard<std::mutex> lock(mutex_);
    const auto kind = static_cast<size_t>(event.kind);
    if (kind < counts_.events.size())
        ++counts_.events[kind];
}

void DaemonMetrics::tripEnded(const Trip& trip)
{
    const std::lock_guard<std::mutex> lock(mutex_);
    const auto end = static_cast<size_t>(trip.ending);
    if (end < counts_.trips.size())
        ++counts_.trips[end];
    // A counter never goes down, whatever a trip holds.
    if (std::isfinite(trip.energyWh) && trip.energyWh > 0.0)
        counts_.energyWh += trip.energyWh;
    if (std::isfinite(trip.crankMinVin))
        counts_.lastCrankVolts = trip.crankMinVin;
}

std::string DaemonMetrics::statusText() const { return statusWords_; }

void DaemonMetrics::serve(const std::string& listen)
{
    std::string error;
    const std::optional<HostPort> address = parseListenAddress(listen);
    if (address)
        server_ = MetricsServer::start(
            *address, [this] { return text(); }, error);
    else
        error = "not an IP address and port";
    if (server_) {
        statusWords_ = "metrics on " + listen;
        return;
    }
    // Recording matters more than the page: the port is usually another
    // kivod's (the system's beside a user's), which a restart would not mend.
    journalLine(Priority::Warning, "cannot serve metrics on " + listen + ": " + error + "; recording without them");
    statusWords_ = "no metrics (" + error + ")";
}

std::string DaemonMetrics::text() const
{
    ModuleStatus status;
    Counts counts;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        status = status_;
        counts = counts_;
    }
    // The live part is kivoctl's; kivod's counters follow. They carry no
    // back end: a counter's series must go on while the module is gone.
    std::string text = MetricsText(status);
    MetricFamily(text, "kivo_events_total", "counter", "Events kivod recorded since it started, by kind.");
    for (size_t kind = 0; kind < counts.events.size(); ++kind)
        sample(text, "kivo_events_total", std::string("kind=\"") + eventKindName(static_cast<EventKind>(kind)) + "\"",
               std::to_string(counts.events[kind]));
    MetricFamily(text, "kivo_trips_total", "counter", "Trips that ended since kivod started, by how they ended.");
    for (size_t end = 0; end < counts.trips.size(); ++end) {
        if (static_cast<TripEnd>(end) != TripEnd::Open)
            sample(text, "kivo_trips_total", std::string("end=\"") + tripEndName(static_cast<TripEnd>(end)) + "\"",
                   std::to_string(counts.trips[end]));
    }
    MetricFamily(text, "kivo_energy_delivered_wh_total", "counter",
                 "Energy delivered to the computer in the trips that ended since kivod started, in watt-hours.");
    sample(text, "kivo_energy_delivered_wh_total", "", MetricValue(counts.energyWh));
    if (counts.lastCrankVolts) {
        MetricFamily(text, "kivo_last_trip_crank_volts", "gauge",
                     "Lowest input voltage while cranking, in the last trip that ended with one measured.");
        sample(text, "kivo_last_trip_crank_volts", "", MetricValue(*counts.lastCrankVolts));
    }
    MetricFamily(text, "kivo_recorder_start_time_seconds", "gauge",
                 "When kivod started, in seconds since 1970-01-01 UTC.");
    sample(text, "kivo_recorder_start_time_seconds", "", MetricValue(startSeconds_));
    MetricFamily(text, "kivo_recorder_info", "gauge", "The version of kivod.");
    sample(text, "kivo_recorder_info", "version=\"" + version_ + "\"", "1");
    return text;
}

} // namespace kivo
