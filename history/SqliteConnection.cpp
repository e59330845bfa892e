#include "SqliteConnection.h"

#include <sqlite3.h>

#include <utility>

namespace kivo {

SqliteConnection::~SqliteConnection() { close(); }

SqliteConnection::SqliteConnection(SqliteConnection&& other) noexcept : db_(std::exchange(other.db_, nullptr)) {}

SqliteConnection& SqliteConnection::operator=(SqliteConnection&& other) noexcept
{
    if (this != &other) {
        close();
        db_ = std::exchange(other.db_, nullptr);
    }
    return *this;
}

bool SqliteConnection::open(const std::string& path, int flags)
{
    close();
    // Even a failed open gives a handle, which holds the reason.
    const int rc = sqlite3_open_v2(path.c_str(), &db_, flags | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc == SQLITE_OK)
        sqlite3_extended_result_codes(db_, 1);
    return rc == SQLITE_OK;
}

void SqliteConnection::close()
{
    if (db_)
        sqlite3_close_v2(db_);
    db_ = nullptr;
}

bool SqliteConnection::exec(std::string_view sql)
{
    const std::string text(sql);
    return sqlite3_exec(db_, text.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
}

std::optional<int64_t> SqliteConnection::queryInteger(std::string_view sql)
{
    SqliteStatement statement = prepare(sql);
    if (!statement.valid() || statement.step() != SQLITE_ROW || statement.isNull(0))
        return std::nullopt;
    return statement.integer(0);
}

bool SqliteConnection::inTransaction() const { return db_ && sqlite3_get_autocommit(db_) == 0; }

void SqliteConnection::rollback()
{
    if (inTransaction())
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
}

std::string SqliteConnection::errorMessage() const { return db_ ? sqlite3_errmsg(db_) : "out of memory"; }

int SqliteConnection::errorCode() const { return db_ ? sqlite3_extended_errcode(db_) : SQLITE_NOMEM; }

} // namespace kivo
