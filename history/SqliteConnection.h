// One connection to an SQLite database file, closed when it goes.
#ifndef KIVO_SQLITECONNECTION_H
#define KIVO_SQLITECONNECTION_H

#include "SqliteStatement.h"

#include <optional>
#include <string>
#include <string_view>

struct sqlite3;

namespace kivo {

class SqliteConnection {
public:
    SqliteConnection() = default;
    ~SqliteConnection();
    SqliteConnection(SqliteConnection&& other) noexcept;
    SqliteConnection& operator=(SqliteConnection&& other) noexcept;
    SqliteConnection(const SqliteConnection&) = delete;
    SqliteConnection& operator=(const SqliteConnection&) = delete;

    // flags as sqlite3_open_v2's; false with errorMessage() set when it failed.
    bool open(const std::string& path, int flags);
    bool isOpen() const { return db_ != nullptr; }

    // Runs statements that return no rows; false with errorMessage() set.
    bool exec(std::string_view sql);
    // The first column of the first row of a query, if it gave one.
    std::optional<int64_t> queryInteger(std::string_view sql);
    SqliteStatement prepare(std::string_view sql) { return SqliteStatement(db_, sql); }

    bool inTransaction() const;
    // Rolls back an open transaction; SQLite ends some of them by itself on an error.
    void rollback();

    std::string errorMessage() const;
    int errorCode() const;
    sqlite3* handle() const { return db_; }

private:
    void close();

    sqlite3* db_ = nullptr;
};

} // namespace kivo

#endif
