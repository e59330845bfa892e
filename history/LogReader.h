// Reads a CSV data log as kivoconf and `kivoctl log` write it: the header
// (with kivoctl's "Time," column first, or without), then
// "Sec,DD:HH:MM:SS,VIn,IIn,VOut,IOut,VIgn,Temp,Input1,Input2,Output1,Output2,"
// rows; empty reading fields while no module was there; "---" for no
// temperature; LF or CRLF line ends.
//
// A row's wall time: with kivoctl's Time column, that time. Otherwise the
// start plus Sec, the start taken from the file name
// "kivolog-YYYYMMDD-HHMMSS.csv" (local time, as kivoconf names it when it
// starts) or, for any other name, from the last row's DD:HH:MM:SS as the
// latest such moment not after the file's modification time, less its Sec.
// So a log from an older run keeps its own days.
//
// Rows that do not parse are skipped and counted. A file whose first line
// is not such a header is refused. At most kMaxLogRows rows are kept (40
// bytes each, 40 MB), lines longer than kMaxLogLine count as malformed, so a
// huge file does not take the memory with it.
#ifndef KIVO_LOGREADER_H
#define KIVO_LOGREADER_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kivo {

struct LoggedRow {
    int64_t wallMs = 0;
    bool present = false; // false: the row says no module was there (empty fields)
    float vin = 0, iin = 0, vout = 0, iout = 0, vign = 0;
    float temperature = 0; // NaN: "---", no reading
    uint16_t inputFlags = 0;
    uint16_t outputFlags = 0;
};

struct LogRecording {
    enum class StartFrom { TimeColumn, FileName, FileTime };

    std::string path;
    std::vector<LoggedRow> rows; // in file order
    StartFrom startFrom = StartFrom::FileName;
    int64_t malformed = 0;          // rows skipped
    int64_t firstMalformedLine = 0; // 1-based line number of the first, 0 if none
    bool truncated = false;         // rows after kMaxLogRows were not read
};

constexpr size_t kMaxLogRows = 1000000;
constexpr size_t kMaxLogLine = 512;

// nullopt with a one-line error ("PATH: not a Kivo data log (...)", "PATH:
// why it cannot be read") when the file cannot be charted.
std::optional<LogRecording> readLog(const std::string& path, std::string& error, size_t maxRows = kMaxLogRows);

} // namespace kivo

#endif
