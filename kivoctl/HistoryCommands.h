// kivoctl history, trips and events: read the database kivod records into,
// read-only and while kivod writes, without the device library. Without a
// database, or with one that cannot be read, one line and kExitNoInput.
#pragma once

#include "HistoryReader.h"

#include <cstdint>
#include <optional>
#include <string>

struct HistoryOptions {
    std::string database; // empty: the user's database if there is one, else the system's
    std::int64_t fromMs = 0;
    std::int64_t toMs = 0;
    std::optional<kivo::HistoryStep> step; // none: the finest the database keeps for the range
    enum class Format { Table, Csv, Json } format = Format::Table;
    bool follow = false; // events: go on printing new ones until stopped
};

// Each returns the exit status.
int RunHistory(const HistoryOptions& options);
int RunTrips(const HistoryOptions& options);
int RunEvents(const HistoryOptions& options);
