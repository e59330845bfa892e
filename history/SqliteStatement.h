// One prepared SQLite statement, finalised when it goes; binds and reads the
// values the history tables hold (NULL for an absent reading).
#ifndef KIVO_SQLITESTATEMENT_H
#define KIVO_SQLITESTATEMENT_H

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace kivo {

class SqliteStatement {
public:
    SqliteStatement(sqlite3* db, std::string_view sql);
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    // False when the statement did not compile; the connection tells why.
    bool valid() const { return statement_ != nullptr; }

    // Parameters count from 1, as SQLite's do.
    void bind(int index, int64_t value);
    void bind(int index, double value); // NaN is stored as NULL
    void bind(int index, std::string_view value);
    void bind(int index, const std::optional<int64_t>& value);
    void bindNull(int index);

    // SQLITE_ROW, SQLITE_DONE or an error code.
    int step();
    // Ready to run again with new values.
    void reset();
    // Runs a statement that returns no rows; true when it did.
    bool run();

    bool isNull(int column) const;
    int64_t integer(int column) const;
    std::optional<int64_t> optionalInteger(int column) const;
    double real(int column) const; // NULL reads as NaN
    std::string text(int column) const;

private:
    sqlite3_stmt* statement_ = nullptr;
};

} // namespace kivo

#endif
