// The CSV data log: its file name, header and rows.
#pragma once

#include "StatusSnapshot.h"

#include <cstdint>
#include <ctime>
#include <string>

inline constexpr const char* kLogHeader = "Sec,DD:HH:MM:SS,VIn,IIn,VOut,IOut,VIgn,Temp,Input1,Input2,Output1,Output2\n";

// "kivolog-YYYYMMDD-HHMMSS.csv" for the local time the log starts.
std::string LogFileName(const std::tm& local);
// One row: seconds since the start, the row's day and clock time, six
// readings of the last tick and the two flag words split into bytes; every
// field ends with a comma. The row is UTF-8, for the programs that read it.
std::string LogRow(std::int64_t elapsed, const std::tm& local, const StatusSnapshot& snapshot, unsigned inputFlags,
                   unsigned outputFlags);
// A row while no module is there: the seconds and the time, with the six
// reading and four flag fields empty, so that none reads as a measured 0.
std::string LogRowWithoutModule(std::int64_t elapsed, const std::tm& local);
