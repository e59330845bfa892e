#include "LogReader.h"

#include "LogFormat.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string_view>
#include <sys/stat.h>
#include <vector>

namespace kivo {
namespace {

constexpr int kReadingFields = 6; // VIn, IIn, VOut, IOut, VIgn, Temp
constexpr int kFlagFields = 4;
// A start taken from the file name agrees with the rows' clock times within this.
constexpr int64_t kNameToleranceS = 2;
// No log runs longer than a century; a Sec beyond is no row of one.
constexpr int64_t kMaxSec = 100LL * 366 * 24 * 3600;

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// A row as it stands in the file, before its time is known.
struct ParsedRow {
    int64_t sec = 0;
    std::array<int, 4> clock{}; // day of the month, hour, minute, second
    std::optional<int64_t> isoMs;
    LoggedRow row;
};

std::vector<std::string_view> splitFields(std::string_view line)
{
    std::vector<std::string_view> fields;
    size_t start = 0;
    for (;;) {
        const size_t comma = line.find(',', start);
        fields.push_back(line.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
        if (comma == std::string_view::npos)
            return fields;
        start = comma + 1;
    }
}

template <typename Number> bool parseNumber(std::string_view text, Number& value, int base = 10)
{
    if (text.empty())
        return false;
    const char* end = text.data() + text.size();
    const auto [stop, failure] = std::from_chars(text.data(), end, value, base);
    return failure == std::errc() && stop == end;
}

bool parseReading(std::string_view text, float& value)
{
    double number = 0;
    const char* end = text.data() + text.size();
    const auto [stop, failure] = std::from_chars(text.data(), end, number);
    if (text.empty() || failure != std::errc() || stop != end || !std::isfinite(number))
        return false;
    value = static_cast<float>(number);
    return true;
}

bool twoDigits(std::string_view text, int& value) { return text.size() == 2 && parseNumber(text, value); }

// "DD:HH:MM:SS"
bool parseClock(std::string_view text, std::array<int, 4>& clock)
{
    if (text.size() != 11 || text[2] != ':' || text[5] != ':' || text[8] != ':')
        return false;
    for (size_t i = 0; i < 4; ++i) {
        if (!twoDigits(text.substr(i * 3, 2), clock[i]))
            return false;
    }
    return clock[0] >= 1 && clock[0] <= 31 && clock[1] <= 23 && clock[2] <= 59 && clock[3] <= 60;
}

int64_t daysFromCivil(int64_t year, unsigned month, unsigned day)
{
    year -= month <= 2;
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const auto yearOfEra = static_cast<unsigned>(year - era * 400);
    const unsigned dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + static_cast<int64_t>(dayOfEra) - 719468;
}

// kivoctl's "2026-06-01T12:00:00+02:00".
std::optional<int64_t> parseIsoTime(std::string_view text)
{
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, zoneHours = 0, zoneMinutes = 0;
    if (text.size() != 25 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' ||
        text[16] != ':' || (text[19] != '+' && text[19] != '-') || text[22] != ':' ||
        !parseNumber(text.substr(0, 4), year) || !twoDigits(text.substr(5, 2), month) ||
        !twoDigits(text.substr(8, 2), day) || !twoDigits(text.substr(11, 2), hour) ||
        !twoDigits(text.substr(14, 2), minute) || !twoDigits(text.substr(17, 2), second) ||
        !twoDigits(text.substr(20, 2), zoneHours) || !twoDigits(text.substr(23, 2), zoneMinutes))
        return std::nullopt;
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60)
        return std::nullopt;
    const int64_t zone = (zoneHours * 3600 + zoneMinutes * 60) * (text[19] == '-' ? -1 : 1);
    const int64_t seconds = daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) * 86400 +
                            hour * 3600 + minute * 60 + second - zone;
    return seconds * 1000;
}

std::optional<ParsedRow> parseRow(std::string_view line, bool timeColumn)
{
    std::vector<std::string_view> fields = splitFields(line);
    // Every field ends with a comma, the last one too.
    if (fields.empty() || !fields.back().empty())
        return std::nullopt;
    fields.pop_back();
    const size_t first = timeColumn ? 1 : 0;
    if (fields.size() != first + 2 + kReadingFields + kFlagFields)
        return std::nullopt;
    ParsedRow parsed;
    if (timeColumn && !(parsed.isoMs = parseIsoTime(fields[0])))
        return std::nullopt;
    // Sec is written with precision 0: an empty field is 0.
    if (!fields[first].empty() && (!parseNumber(fields[first], parsed.sec) || std::llabs(parsed.sec) > kMaxSec))
        return std::nullopt;
    if (!parseClock(fields[first + 1], parsed.clock))
        return std::nullopt;
    const size_t readings = first + 2;
    const size_t flags = readings + kReadingFields;
    int empty = 0;
    for (size_t i = readings; i < flags + kFlagFields; ++i)
        empty += fields[i].empty() ? 1 : 0;
    if (empty == kReadingFields + kFlagFields)
        return parsed; // no module then
    if (empty != 0)
        return std::nullopt;
    LoggedRow& row = parsed.row;
    row.present = true;
    std::array<float*, kReadingFields> values{&row.vin, &row.iin, &row.vout, &row.iout, &row.vign, &row.temperature};
    for (size_t i = 0; i < kReadingFields; ++i) {
        const std::string_view text = fields[readings + i];
        if (values[i] == &row.temperature && text == "---")
            row.temperature = NAN;
        else if (!parseReading(text, *values[i]))
            return std::nullopt;
    }
    std::array<unsigned, kFlagFields> bytes{};
    for (size_t i = 0; i < kFlagFields; ++i) {
        if (fields[flags + i].size() != 2 || !parseNumber(fields[flags + i], bytes[i], 16))
            return std::nullopt;
    }
    row.inputFlags = static_cast<uint16_t>(bytes[0] << 8 | bytes[1]);
    row.outputFlags = static_cast<uint16_t>(bytes[2] << 8 | bytes[3]);
    return parsed;
}

// The local time kivoconf put in the file name, "kivolog-YYYYMMDD-HHMMSS.csv"
// or with LogFile's "-2" ... before ".csv".
std::optional<int64_t> startFromName(const std::string& path)
{
    const size_t slash = path.rfind('/');
    const std::string_view name = std::string_view(path).substr(slash == std::string::npos ? 0 : slash + 1);
    constexpr std::string_view kPrefix = "kivolog-";
    if (name.size() < 27 || name.substr(0, 8) != kPrefix || name[16] != '-' || !name.ends_with(".csv"))
        return std::nullopt;
    const std::string_view suffix = name.substr(23, name.size() - 27);
    int copy = 0;
    if (!suffix.empty() && (suffix[0] != '-' || !parseNumber(suffix.substr(1), copy)))
        return std::nullopt;
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (!parseNumber(name.substr(8, 4), year) || !twoDigits(name.substr(12, 2), month) ||
        !twoDigits(name.substr(14, 2), day) || !twoDigits(name.substr(17, 2), hour) ||
        !twoDigits(name.substr(19, 2), minute) || !twoDigits(name.substr(21, 2), second))
        return std::nullopt;
    std::tm local{};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    local.tm_isdst = -1;
    const std::time_t start = std::mktime(&local);
    if (start == static_cast<std::time_t>(-1))
        return std::nullopt;
    return static_cast<int64_t>(start);
}

// Whether a moment's local clock reads as a row's DD:HH:MM:SS, give or take
// the tolerance.
bool clockAgrees(int64_t seconds, const std::array<int, 4>& clock)
{
    for (int64_t delta = -kNameToleranceS; delta <= kNameToleranceS; ++delta) {
        const std::time_t at = static_cast<std::time_t>(seconds + delta);
        std::tm local{};
        localtime_r(&at, &local);
        if (local.tm_mday == clock[0] && local.tm_hour == clock[1] && local.tm_min == clock[2] &&
            local.tm_sec == clock[3])
            return true;
    }
    return false;
}

// The latest moment not after `latest` whose local clock reads as clock.
std::optional<int64_t> lastMomentAt(int64_t latest, const std::array<int, 4>& clock)
{
    const std::time_t limit = static_cast<std::time_t>(latest);
    std::tm today{};
    localtime_r(&limit, &today);
    for (int back = 0; back < 62; ++back) {
        std::tm day = today;
        day.tm_mday -= back;
        day.tm_hour = 12; // away from a change of summer time
        day.tm_isdst = -1;
        std::mktime(&day);
        if (day.tm_mday != clock[0])
            continue;
        day.tm_hour = clock[1];
        day.tm_min = clock[2];
        day.tm_sec = clock[3];
        day.tm_isdst = -1;
        const std::time_t at = std::mktime(&day);
        if (at != static_cast<std::time_t>(-1) && at <= limit)
            return static_cast<int64_t>(at);
    }
    return std::nullopt;
}

std::string_view withoutLineEnd(std::string_view line)
{
    if (line.ends_with('\n'))
        line.remove_suffix(1);
    if (line.ends_with('\r'))
        line.remove_suffix(1);
    return line;
}

} // namespace

std::optional<LogRecording> readLog(const std::string& path, std::string& error, size_t maxRows)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        error = path + ": " + std::strerror(errno);
        return std::nullopt;
    }
    if (!S_ISREG(info.st_mode)) {
        error = path + ": not a Kivo data log (not a file)";
        return std::nullopt;
    }
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        error = path + ": " + std::strerror(errno);
        return std::nullopt;
    }

    // One line at a time into a buffer of fixed size: a file of one endless
    // line takes no more memory than a short one.
    std::vector<char> buffer(kMaxLogLine + 2);
    bool tooLong = false;
    const auto nextLine = [&]() -> std::optional<std::string_view> {
        tooLong = false;
        if (!std::fgets(buffer.data(), static_cast<int>(buffer.size()), file.get()))
            return std::nullopt;
        std::string_view line(buffer.data(), std::strlen(buffer.data()));
        if (!line.ends_with('\n') && line.size() > kMaxLogLine) {
            tooLong = true;
            int c = 0;
            while ((c = std::fgetc(file.get())) != EOF && c != '\n') {
            }
        }
        return withoutLineEnd(line);
    };

    const std::string_view header = withoutLineEnd(kLogHeader);
    const std::optional<std::string_view> first = nextLine();
    if (!first) {
        error = path +
                (std::ferror(file.get()) ? ": " + std::string(std::strerror(errno)) : ": not a Kivo data log (empty)");
        return std::nullopt;
    }
    std::string_view firstLine = *first;
    if (firstLine.starts_with("\xEF\xBB\xBF"))
        firstLine.remove_prefix(3); // a byte order mark an editor may have added
    const bool timeColumn = firstLine.starts_with("Time,") && firstLine.substr(5) == header;
    if (tooLong || (!timeColumn && firstLine != header)) {
        error = path + ": not a Kivo data log (its first line is not the log's header \"" + std::string(header) + "\")";
        return std::nullopt;
    }

    LogRecording log;
    log.path = path;
    log.startFrom = timeColumn ? LogRecording::StartFrom::TimeColumn : LogRecording::StartFrom::FileName;
    // Rows are 60 bytes or more in the file: room for all at once, within the cap.
    log.rows.reserve(std::min(maxRows, static_cast<size_t>(info.st_size) / 60 + 1));
    // Until the start is known, a row's wallMs holds its Sec (or kivoctl's time).
    std::optional<ParsedRow> firstRow;
    std::optional<ParsedRow> lastRow;
    int64_t lineNumber = 1;
    while (const auto line = nextLine()) {
        ++lineNumber;
        if (line->empty() && !tooLong)
            continue;
        if (log.rows.size() >= maxRows) {
            log.truncated = true;
            break;
        }
        std::optional<ParsedRow> row = tooLong ? std::nullopt : parseRow(*line, timeColumn);
        if (!row) {
            if (log.malformed++ == 0)
                log.firstMalformedLine = lineNumber;
            continue;
        }
        row->row.wallMs = timeColumn ? *row->isoMs : row->sec;
        log.rows.push_back(row->row);
        if (!firstRow)
            firstRow = row;
        lastRow = row;
    }
    if (std::ferror(file.get())) {
        error = path + ": " + std::strerror(errno);
        return std::nullopt;
    }
    if (timeColumn || !firstRow)
        return log;

    std::optional<int64_t> start = startFromName(path);
    if (!start || !clockAgrees(*start + firstRow->sec, firstRow->clock)) {
        // Renamed, or written by kivoctl under a name of its own.
        log.startFrom = LogRecording::StartFrom::FileTime;
        const auto lastAt = lastMomentAt(static_cast<int64_t>(info.st_mtim.tv_sec) + kNameToleranceS, lastRow->clock);
        start = lastAt ? std::optional(*lastAt - lastRow->sec) : std::nullopt;
    }
    if (!start) {
        error = path + ": not a Kivo data log (the days of its rows fit no date before the file was last written)";
        return std::nullopt;
    }
    for (LoggedRow& row : log.rows)
        row.wallMs = (*start + row.wallMs) * 1000;
    return log;
}

} // namespace kivo
