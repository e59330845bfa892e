#include "TierRow.h"

#include "SqliteStatement.h"

#include <initializer_list>

namespace kivo {
namespace {

constexpr int kFixedColumns = 9; // id ... output_flags

std::string joined(const std::string& head, std::initializer_list<const char*> suffixes)
{
    std::string columns = head;
    for (const char* reading : kReadingColumns) {
        for (const char* suffix : suffixes)
            columns += std::string(", ") + reading + suffix;
    }
    return columns;
}

void readFixed(const SqliteStatement& statement, TierRow& row)
{
    row.id = statement.integer(0);
    row.wallMs = statement.integer(1);
    row.monoMs = statement.integer(2);
    row.boot = statement.integer(3);
    row.count = statement.integer(4);
    row.mode = static_cast<uint8_t>(statement.integer(5));
    row.state = static_cast<int32_t>(statement.integer(6));
    row.inputFlags = static_cast<uint16_t>(statement.integer(7));
    row.outputFlags = static_cast<uint16_t>(statement.integer(8));
}

} // namespace

std::string sampleColumns()
{
    return joined("id, wall_ms, mono_ms, boot, 1, mode, state, input_flags, output_flags", {""});
}

std::string tierColumns()
{
    return joined("id, wall_ms, mono_ms, boot, count, mode, state, input_flags, output_flags",
                  {"_min", "_avg", "_max"});
}

TierRow sampleRow(const SqliteStatement& statement)
{
    TierRow row;
    readFixed(statement, row);
    for (int i = 0; i < kReadingCount; ++i) {
        const auto value = statement.optionalInteger(kFixedColumns + i);
        const auto at = static_cast<size_t>(i);
        row.min[at] = row.avg[at] = row.max[at] = value;
    }
    return row;
}

TierRow tierRow(const SqliteStatement& statement)
{
    TierRow row;
    readFixed(statement, row);
    for (int i = 0; i < kReadingCount; ++i) {
        const auto at = static_cast<size_t>(i);
        row.min[at] = statement.optionalInteger(kFixedColumns + 3 * i);
        row.avg[at] = statement.optionalInteger(kFixedColumns + 3 * i + 1);
        row.max[at] = statement.optionalInteger(kFixedColumns + 3 * i + 2);
    }
    return row;
}

void bindTierRow(SqliteStatement& statement, const TierRow& row)
{
    statement.bind(1, row.id);
    statement.bind(2, row.wallMs);
    statement.bind(3, row.monoMs);
    statement.bind(4, row.boot);
    statement.bind(5, row.count);
    statement.bind(6, static_cast<int64_t>(row.mode));
    statement.bind(7, static_cast<int64_t>(row.state));
    statement.bind(8, static_cast<int64_t>(row.inputFlags));
    statement.bind(9, static_cast<int64_t>(row.outputFlags));
    for (int i = 0; i < kReadingCount; ++i) {
        const auto at = static_cast<size_t>(i);
        statement.bind(kFixedColumns + 1 + 3 * i, row.min[at]);
        statement.bind(kFixedColumns + 2 + 3 * i, row.avg[at]);
        statement.bind(kFixedColumns + 3 + 3 * i, row.max[at]);
    }
}

} // namespace kivo
