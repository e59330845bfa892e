#include "EventReport.h"

#include "ReadingText.h"
#include "RecordJson.h"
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
    nlohmann::ordered_json json = {{"id", stored.id}};
    json.update(EventJson(stored.event));
    return json.dump() + "\n";
}
