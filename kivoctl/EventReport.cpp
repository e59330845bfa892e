#include "EventReport.h"

#include "ModuleStatus.h"
#include "ReadingText.h"
#include "TimeText.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>

namespace {

using kivo::ModuleSample;

// Without a module its values are no readings.
bool present(const ModuleSample& sample) { return sample.connection != 0; }

} // namespace

std::string EventLine(const kivo::StoredEvent& stored)
{
    const kivo::Event& event = stored.event;
    char kind[24];
    std::snprintf(kind, sizeof kind, "%-14s", kivo::eventKindName(event.kind));
    std::string line = LocalIsoTime(event.sample.at.wallMs) + "  " + kind;
    if (!event.detail.empty())
        line += "  " + event.detail;
    if (present(event.sample)) {
        const double temperature = event.sample.temperature;
        line += "  (VIn " + FormatReading(event.sample.vin) + " V, IOut " + FormatReading(event.sample.iout) +
                " A, Temp " +
                (std::isnan(temperature) ? std::string("---")
                                         : FormatReading(temperature) +
                                               " \xc2\xb0"
                                               "C") +
                ")";
    }
    line.erase(line.find_last_not_of(' ') + 1);
    return line + "\n";
}

std::string EventJsonLine(const kivo::StoredEvent& stored)
{
    const kivo::Event& event = stored.event;
    const ModuleSample& sample = event.sample;
    const bool connected = present(sample);
    nlohmann::ordered_json json;
    json["id"] = stored.id;
    json["time"] = LocalIsoTime(sample.at.wallMs);
    json["time_ms"] = sample.at.wallMs;
    json["kind"] = kivo::eventKindName(event.kind);
    json["detail"] = event.detail;
    json["connection_state"] = sample.connection;
    json["mode"] = ModeWord(sample.mode);
    json["state"] = connected ? nlohmann::ordered_json(sample.state) : nlohmann::ordered_json();
    const std::string name = connected ? StateName(sample.state) : std::string();
    json["state_name"] = name.empty() ? nlohmann::ordered_json() : nlohmann::ordered_json(name);
    nlohmann::ordered_json readings = nlohmann::ordered_json::object();
    const std::pair<const char*, double> values[] = {
        {"vin", sample.vin},   {"iin", sample.iin},   {"vout", sample.vout},     {"iout", sample.iout},
        {"vign", sample.vign}, {"pout", sample.pout}, {"vthump", sample.vthump}, {"temperature", sample.temperature}};
    for (const auto& [key, value] : values)
        readings[key] = connected ? ReadingJson(value) : nlohmann::ordered_json();
    json["readings"] = readings;
    json["input_flag_word"] = sample.inputFlags;
    json["output_flag_word"] = sample.outputFlags;
    return json.dump() + "\n";
}
