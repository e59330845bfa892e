#include "RecordJson.h"

#include "ModuleStatus.h"
#include "TimeText.h"

#include <algorithm>
#include <utility>

using Json = nlohmann::ordered_json;

Json EventJson(const kivo::Event& event)
{
    const kivo::ModuleSample& sample = event.sample;
    // Without a module its values are no readings.
    const bool connected = sample.connection != 0;
    Json json;
    json["time"] = LocalIsoTime(sample.at.wallMs);
    json["time_ms"] = sample.at.wallMs;
    json["kind"] = kivo::eventKindName(event.kind);
    json["detail"] = event.detail;
    json["connection_state"] = sample.connection;
    json["mode"] = ModeWord(sample.mode);
    json["state"] = connected ? Json(sample.state) : Json();
    const std::string name = connected ? StateName(sample.state) : std::string();
    json["state_name"] = name.empty() ? Json() : Json(name);
    Json readings = Json::object();
    const std::pair<const char*, double> values[] = {
        {"vin", sample.vin},   {"iin", sample.iin},   {"vout", sample.vout},     {"iout", sample.iout},
        {"vign", sample.vign}, {"pout", sample.pout}, {"vthump", sample.vthump}, {"temperature", sample.temperature}};
    for (const auto& [key, value] : values)
        readings[key] = connected ? ReadingJson(value) : Json();
    json["readings"] = readings;
    json["input_flag_word"] = sample.inputFlags;
    json["output_flag_word"] = sample.outputFlags;
    return json;
}

Json TripJson(const kivo::Trip& trip)
{
    const bool isOpen = trip.ending == kivo::TripEnd::Open;
    Json json;
    json["id"] = trip.id;
    json["start"] = LocalIsoTime(trip.start.wallMs);
    json["start_ms"] = trip.start.wallMs;
    json["end"] = isOpen ? Json() : Json(LocalIsoTime(trip.end.wallMs));
    json["end_ms"] = isOpen ? Json() : Json(trip.end.wallMs);
    json["duration_s"] = std::max<std::int64_t>(trip.durationMs, 0) / 1000.0;
    json["crank_min_vin"] = ReadingJson(trip.crankMinVin);
    json["average_vin"] = ReadingJson(trip.averageVin);
    json["energy_wh"] = ReadingJson(trip.energyWh);
    json["peak_iout"] = ReadingJson(trip.peakIout);
    json["peak_temperature"] = ReadingJson(trip.peakTemperature);
    json["ending"] = kivo::tripEndName(trip.ending);
    return json;
}
