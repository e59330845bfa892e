#include "SqliteStatement.h"

#include <sqlite3.h>

#include <cmath>

namespace kivo {

SqliteStatement::SqliteStatement(sqlite3* db, std::string_view sql)
{
    sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &statement_, nullptr);
}

SqliteStatement::~SqliteStatement() { sqlite3_finalize(statement_); }

void SqliteStatement::bind(int index, int64_t value) { sqlite3_bind_int64(statement_, index, value); }

void SqliteStatement::bind(int index, double value)
{
    if (std::isnan(value))
        sqlite3_bind_null(statement_, index);
    else
        sqlite3_bind_double(statement_, index, value);
}

void SqliteStatement::bind(int index, std::string_view value)
{
    sqlite3_bind_text(statement_, index, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
}

void SqliteStatement::bind(int index, const std::optional<int64_t>& value)
{
    if (value)
        bind(index, *value);
    else
        bindNull(index);
}

void SqliteStatement::bindNull(int index) { sqlite3_bind_null(statement_, index); }

int SqliteStatement::step() { return sqlite3_step(statement_); }

void SqliteStatement::reset()
{
    sqlite3_reset(statement_);
    sqlite3_clear_bindings(statement_);
}

bool SqliteStatement::run()
{
    const int rc = step();
    sqlite3_reset(statement_);
    return rc == SQLITE_DONE || rc == SQLITE_ROW;
}

bool SqliteStatement::isNull(int column) const { return sqlite3_column_type(statement_, column) == SQLITE_NULL; }

int64_t SqliteStatement::integer(int column) const { return sqlite3_column_int64(statement_, column); }

std::optional<int64_t> SqliteStatement::optionalInteger(int column) const
{
    if (isNull(column))
        return std::nullopt;
    return integer(column);
}

double SqliteStatement::real(int column) const
{
    return isNull(column) ? NAN : sqlite3_column_double(statement_, column);
}

std::string SqliteStatement::text(int column) const
{
    const auto* bytes = sqlite3_column_text(statement_, column);
    return bytes ? std::string(reinterpret_cast<const char*>(bytes), sqlite3_column_bytes(statement_, column))
                 : std::string();
}

} // namespace kivo
