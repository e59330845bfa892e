#include "HistoryReport.h"

#include "ModuleStatus.h"
#include "ReadingText.h"
#include "TextTable.h"
#include "TimeText.h"

#include <nlohmann/json.hpp>

#include <array>
#include <cmath>

namespace {

using kivo::HistoryRow;
using kivo::HistoryStep;
using kivo::ReadingStats;

struct Column {
    ReadingStats HistoryRow::*reading;
    const char* key;   // in CSV and JSON, as kivoctl status --json names it
    const char* title; // in the table, with its unit
};

// In the order kivoctl status shows them.
constexpr std::array<Column, 8> kColumns = {{
    {&HistoryRow::vin, "vin", "VIn (V)"},
    {&HistoryRow::iin, "iin", "IIn (A)"},
    {&HistoryRow::vout, "vout", "VOut (V)"},
    {&HistoryRow::iout, "iout", "IOut (A)"},
    {&HistoryRow::vign, "vign", "VIgn (V)"},
    {&HistoryRow::pout, "pout", "POut (W)"},
    {&HistoryRow::vthump, "vthump", "VThump (V)"},
    {&HistoryRow::temperature, "temperature",
     "Temp (\xc2\xb0"
     "C)"},
}};

const char* const kGapNote = "-- no data: no module, or no recorder running --";

std::string stateText(std::int32_t state)
{
    const std::string name = StateName(state);
    return name.empty() ? std::to_string(state) : name;
}

// Three decimals as kivoctl status shows them; "---" for no reading.
std::string cell(double value) { return std::isnan(value) ? "---" : FormatReading(value); }

std::string csvField(double value) { return std::isnan(value) ? std::string() : FormatReading(value); }

} // namespace

const char* StepWord(HistoryStep step)
{
    return step == HistoryStep::Raw ? "raw" : step == HistoryStep::Minute ? "1m" : "1h";
}

std::string HistoryTable(const std::vector<HistoryRow>& rows, HistoryStep step)
{
    const bool raw = step == HistoryStep::Raw;
    TextTable table;
    table.AddColumn("Time", TextTable::Align::Left);
    table.AddColumn("State", TextTable::Align::Left);
    if (!raw)
        table.AddColumn("VIn min (V)", TextTable::Align::Right);
    for (const Column& column : kColumns)
        table.AddColumn(column.title, TextTable::Align::Right);
    if (!raw) {
        table.AddColumn("IOut max (A)", TextTable::Align::Right);
        table.AddColumn(
            "Temp max (\xc2\xb0"
            "C)",
            TextTable::Align::Right);
    }
    for (const HistoryRow& row : rows) {
        if (row.gapBefore)
            table.AddNote(kGapNote);
        std::vector<std::string> cells = {LocalIsoTime(row.wallMs), stateText(row.state)};
        if (!raw)
            cells.push_back(cell(row.vin.min));
        for (const Column& column : kColumns)
            cells.push_back(cell((row.*column.reading).avg));
        if (!raw) {
            cells.push_back(cell(row.iout.max));
            cells.push_back(cell(row.temperature.max));
        }
        table.AddRow(std::move(cells));
    }
    const std::string heading = raw                           ? ""
                                : step == HistoryStep::Minute ? "Per minute: averages, and VIn's lowest, "
                                                                "IOut's and the temperature's highest value\n"
                                                              : "Per hour: averages, and VIn's lowest, IOut's "
                                                                "and the temperature's highest value\n";
    return heading + table.Text();
}

std::string HistoryCsv(const std::vector<HistoryRow>& rows, HistoryStep step)
{
    const bool raw = step == HistoryStep::Raw;
    std::string text = "time,gap_before,state,state_name,mode,input_flag_word,output_flag_word";
    for (const Column& column : kColumns) {
        const std::string key = column.key;
        text += raw ? "," + key : "," + key + "_min," + key + "_avg," + key + "_max";
    }
    text += "\n";
    for (const HistoryRow& row : rows) {
        text += LocalIsoTime(row.wallMs) + (row.gapBefore ? ",1," : ",0,") + std::to_string(row.state) + "," +
                StateName(row.state) + "," + ModeWord(row.mode) + "," + std::to_string(row.inputFlags) + "," +
                std::to_string(row.outputFlags);
        for (const Column& column : kColumns) {
            const ReadingStats& stats = row.*column.reading;
            text += raw ? "," + csvField(stats.avg)
                        : "," + csvField(stats.min) + "," + csvField(stats.avg) + "," + csvField(stats.max);
        }
        text += "\n";
    }
    return text;
}

std::string HistoryJsonLines(const std::vector<HistoryRow>& rows, HistoryStep step)
{
    std::string text;
    for (const HistoryRow& row : rows) {
        nlohmann::ordered_json json;
        json["time"] = LocalIsoTime(row.wallMs);
        json["time_ms"] = row.wallMs;
        json["gap_before"] = row.gapBefore;
        json["state"] = row.state;
        const std::string name = StateName(row.state);
        json["state_name"] = name.empty() ? nlohmann::ordered_json() : nlohmann::ordered_json(name);
        json["mode"] = ModeWord(row.mode);
        json["input_flag_word"] = row.inputFlags;
        json["output_flag_word"] = row.outputFlags;
        nlohmann::ordered_json readings = nlohmann::ordered_json::object();
        for (const Column& column : kColumns) {
            const ReadingStats& stats = row.*column.reading;
            if (step == HistoryStep::Raw)
                readings[column.key] = ReadingJson(stats.avg);
            else
                readings[column.key] = {
                    {"min", ReadingJson(stats.min)}, {"avg", ReadingJson(stats.avg)}, {"max", ReadingJson(stats.max)}};
        }
        json["readings"] = readings;
        text += json.dump() + "\n";
    }
    return text;
}
