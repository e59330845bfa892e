#include "RecordRows.h"

#include "HistorySchema.h"
#include "SqliteStatement.h"

namespace kivo {
namespace {

std::string readingColumns()
{
    std::string columns;
    for (const char* reading : kReadingColumns)
        columns += std::string(", ") + reading;
    return columns;
}

} // namespace

std::string eventColumns()
{
    return "id, wall_ms, mono_ms, boot, kind, detail, connection, mode, state, input_flags, output_flags" +
           readingColumns();
}

std::optional<std::pair<int64_t, Event>> readEvent(const SqliteStatement& statement)
{
    const auto kind = eventKindFromName(statement.text(4));
    if (!kind)
        return std::nullopt;
    Event event;
    event.kind = *kind;
    event.detail = statement.text(5);
    ModuleSample& sample = event.sample;
    sample.at = {statement.integer(1), statement.integer(2)};
    sample.connection = static_cast<uint8_t>(statement.integer(6));
    sample.mode = static_cast<uint8_t>(statement.integer(7));
    sample.state = static_cast<int32_t>(statement.integer(8));
    sample.inputFlags = static_cast<uint16_t>(statement.integer(9));
    sample.outputFlags = static_cast<uint16_t>(statement.integer(10));
    StoredReadings readings;
    for (int i = 0; i < kReadingCount; ++i)
        readings[static_cast<size_t>(i)] = statement.optionalInteger(11 + i);
    setReadings(sample, readings);
    return std::pair{statement.integer(0), event};
}

void bindEvent(SqliteStatement& statement, const Event& event, int64_t boot)
{
    const ModuleSample& sample = event.sample;
    statement.bind(1, sample.at.wallMs);
    statement.bind(2, sample.at.monoMs);
    statement.bind(3, boot);
    statement.bind(4, std::string_view(eventKindName(event.kind)));
    statement.bind(5, std::string_view(event.detail));
    bindModuleValues(statement, 6, sample);
}

void bindModuleValues(SqliteStatement& statement, int first, const ModuleSample& sample)
{
    statement.bind(first, static_cast<int64_t>(sample.connection));
    statement.bind(first + 1, static_cast<int64_t>(sample.mode));
    statement.bind(first + 2, static_cast<int64_t>(sample.state));
    statement.bind(first + 3, static_cast<int64_t>(sample.inputFlags));
    statement.bind(first + 4, static_cast<int64_t>(sample.outputFlags));
    const StoredReadings readings = storedReadings(sample);
    for (int i = 0; i < kReadingCount; ++i)
        statement.bind(first + 5 + i, readings[static_cast<size_t>(i)]);
}

std::string tripColumns()
{
    return "id, start_wall_ms, start_mono_ms, start_boot, end_wall_ms, end_mono_ms, end_boot, duration_ms, "
           "crank_min_vin, average_vin, energy_wh, peak_iout, peak_temperature, ending";
}

TripRow readTrip(const SqliteStatement& statement)
{
    TripRow row;
    Trip& trip = row.trip;
    trip.id = statement.integer(0);
    trip.start = {statement.integer(1), statement.integer(2)};
    row.startBoot = statement.integer(3);
    trip.end = {statement.integer(4), statement.integer(5)};
    row.endBoot = statement.integer(6);
    trip.durationMs = statement.integer(7);
    trip.crankMinVin = statement.real(8);
    trip.averageVin = statement.real(9);
    trip.energyWh = statement.real(10);
    trip.peakIout = statement.real(11);
    trip.peakTemperature = statement.real(12);
    trip.ending = tripEndFromName(statement.text(13)).value_or(TripEnd::Open);
    return row;
}

void bindTrip(SqliteStatement& statement, const TripRow& row)
{
    const Trip& trip = row.trip;
    statement.bind(1, trip.id);
    statement.bind(2, trip.start.wallMs);
    statement.bind(3, trip.start.monoMs);
    statement.bind(4, row.startBoot);
    statement.bind(5, trip.end.wallMs);
    statement.bind(6, trip.end.monoMs);
    statement.bind(7, row.endBoot);
    statement.bind(8, trip.durationMs);
    statement.bind(9, trip.crankMinVin);
    statement.bind(10, trip.averageVin);
    statement.bind(11, trip.energyWh);
    statement.bind(12, trip.peakIout);
    statement.bind(13, trip.peakTemperature);
    statement.bind(14, std::string_view(tripEndName(trip.ending)));
}

std::string placeholders(int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += i == 0 ? "?" : ", ?";
    return text;
}

} // namespace kivo
