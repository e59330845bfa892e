#include "TripReport.h"

#include "ModuleStatus.h"
#include "ReadingText.h"
#include "TextTable.h"
#include "TimeText.h"

#include <nlohmann/json.hpp>

#include <cmath>

namespace {

using kivo::Trip;
using kivo::TripEnd;

std::string cell(double value) { return std::isnan(value) ? "---" : FormatReading(value); }

} // namespace

std::string TripTable(const std::vector<Trip>& trips)
{
    TextTable table;
    table.AddColumn("", TextTable::Align::Left);
    table.AddColumn("Start", TextTable::Align::Left);
    table.AddColumn("Duration", TextTable::Align::Right);
    table.AddColumn("Crank VIn min (V)", TextTable::Align::Right);
    table.AddColumn("VIn avg (V)", TextTable::Align::Right);
    table.AddColumn("Energy (Wh)", TextTable::Align::Right);
    table.AddColumn("IOut max (A)", TextTable::Align::Right);
    table.AddColumn(
        "Temp max (\xc2\xb0"
        "C)",
        TextTable::Align::Right);
    table.AddColumn("End", TextTable::Align::Left);
    table.AddColumn("Ending", TextTable::Align::Left);
    int cut = 0;
    int open = 0;
    for (const Trip& trip : trips) {
        const bool isCut = trip.ending == TripEnd::Cut;
        const bool isOpen = trip.ending == TripEnd::Open;
        cut += isCut ? 1 : 0;
        open += isOpen ? 1 : 0;
        table.AddRow({isCut ? "!" : "", LocalIsoTime(trip.start.wallMs), DurationText(trip.durationMs),
                      cell(trip.crankMinVin), cell(trip.averageVin), cell(trip.energyWh), cell(trip.peakIout),
                      cell(trip.peakTemperature), isOpen ? "-" : LocalIsoTime(trip.end.wallMs),
                      isCut ? "CUT" : kivo::tripEndName(trip.ending)});
    }
    std::string summary = std::to_string(trips.size()) + (trips.size() == 1 ? " trip" : " trips");
    summary += cut == 0 ? ", none cut"
                        : ", " + std::to_string(cut) +
                              " CUT (marked !: the output went off while the "
                              "computer still drew current)";
    if (open > 0)
        summary += ", " + std::to_string(open) + " still open";
    return table.Text() + summary + "\n";
}

std::string TripJsonLines(const std::vector<Trip>& trips)
{
    std::string text;
    for (const Trip& trip : trips) {
        const bool isOpen = trip.ending == TripEnd::Open;
        nlohmann::ordered_json json;
        json["id"] = trip.id;
        json["start"] = LocalIsoTime(trip.start.wallMs);
        json["start_ms"] = trip.start.wallMs;
        json["end"] = isOpen ? nlohmann::ordered_json() : nlohmann::ordered_json(LocalIsoTime(trip.end.wallMs));
        json["end_ms"] = isOpen ? nlohmann::ordered_json() : nlohmann::ordered_json(trip.end.wallMs);
        json["duration_s"] = std::max<std::int64_t>(trip.durationMs, 0) / 1000.0;
        json["crank_min_vin"] = ReadingJson(trip.crankMinVin);
        json["average_vin"] = ReadingJson(trip.averageVin);
        json["energy_wh"] = ReadingJson(trip.energyWh);
        json["peak_iout"] = ReadingJson(trip.peakIout);
        json["peak_temperature"] = ReadingJson(trip.peakTemperature);
        json["ending"] = kivo::tripEndName(trip.ending);
        text += json.dump() + "\n";
    }
    return text;
}
