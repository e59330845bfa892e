// The History window's data figures: how long each source takes to give a
// view's columns (query and decimation to 1200 pixel columns), against the
// window's 300 ms from click to paint. A database of 30 days of minute rows
// and the last 48 hours at 1 s (as kivod keeps and rolls them up); the same file as a
// version 1 database (no wall-time index) for comparison; kivoconf's full
// live ring; and a day's CSV log. Median and slowest of the runs.
// Usage: build/bench/history_chart_figures [FOLDER]   (default: a folder in /dev/shm)
#include "DatabaseChartSource.h"
#include "HistoryWriter.h"
#include "LiveChartSource.h"
#include "LogChartSource.h"
#include "SimulatedDrive.h"
#include "SqliteConnection.h"
#include "TierRow.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

using namespace kivo;

namespace {

constexpr int64_t kMinuteMs = 60 * 1000;
constexpr int64_t kHourMs = 60 * kMinuteMs;
constexpr int64_t kDayMs = 24 * kHourMs;
constexpr int kWidth = 1200;
constexpr int kRuns = 15;

int64_t nowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

void figure(const std::string& what, const std::function<int64_t()>& run)
{
    std::vector<double> times;
    int64_t rows = run(); // warm: the file in the page cache, as after the first view
    for (int i = 0; i < kRuns; ++i) {
        const auto start = std::chrono::steady_clock::now();
        rows = run();
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    std::printf("%-58s %8lld rows  median %7.2f ms  slowest %7.2f ms\n", what.c_str(), static_cast<long long>(rows),
                times[times.size() / 2], times.back());
}

// Minute rows as kivod rolls them up, from `fromMs` for `count` minutes.
bool addMinutes(const std::string& path, int64_t fromMs, int64_t count)
{
    SqliteConnection db;
    if (!db.open(path, SQLITE_OPEN_READWRITE) || !db.exec("BEGIN"))
        return false;
    std::string sql = "INSERT INTO minutes(" + tierColumns() + ") VALUES (?";
    for (int i = 1; i < 9 + 3 * kReadingCount; ++i)
        sql += ", ?";
    SqliteStatement row = db.prepare(sql + ")");
    uint64_t seed = 7;
    for (int64_t i = 0; i < count; ++i) {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        const int64_t noise = static_cast<int64_t>(seed >> 54); // 0 .. 1023
        TierRow minute;
        minute.id = i + 1;
        minute.wallMs = fromMs + i * kMinuteMs;
        minute.monoMs = i * kMinuteMs;
        minute.boot = 1;
        minute.count = 60;
        minute.mode = 0;
        minute.state = (i / 90) % 2 ? 7 : 1;
        for (size_t r = 0; r < kReadingCount; ++r) {
            const int64_t base = r == 0 ? 12400 : r == 7 ? 35000 : 2000;
            minute.min[r] = base - noise;
            minute.avg[r] = base;
            minute.max[r] = base + noise;
        }
        bindTierRow(row, minute);
        if (!row.run())
            return false;
    }
    return db.exec("COMMIT");
}

std::string makeDatabase(const std::string& folder, int64_t endMs)
{
    const std::string path = folder + "/history.db";
    std::string error;
    {
        auto writer = HistoryWriter::open(path, {}, error, "bench-boot");
        if (!writer) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return {};
        }
    }
    const int64_t rawHours = 48; // all that kivod keeps
    const int64_t rawFromMs = endMs - rawHours * kHourMs;
    if (!addMinutes(path, endMs - 30 * kDayMs, (30 * kDayMs - rawHours * kHourMs) / kMinuteMs)) {
        std::fprintf(stderr, "cannot add the minute rows\n");
        return {};
    }
    auto writer = HistoryWriter::open(path, {}, error, "bench-boot");
    if (!writer) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return {};
    }
    SimulatedDrive drive(*writer, {rawFromMs, 30 * kDayMs});
    drive.run(rawHours * 3600);
    for (int i = 0; i < 10; ++i)
        writer->maintain(drive.now()); // the hour tier catches up
    return path;
}

std::string makeLog(const std::string& folder, int64_t rows)
{
    const std::string path = folder + "/kivolog-20260601-000000.csv";
    std::ofstream log(path);
    log << "Sec,DD:HH:MM:SS,VIn,IIn,VOut,IOut,VIgn,Temp,Input1,Input2,Output1,Output2\n";
    char row[160];
    for (int64_t sec = 0; sec < rows; ++sec) {
        const int64_t clock = sec % 86400;
        std::snprintf(row, sizeof row,
                      "%lld,%02lld:%02lld:%02lld:%02lld,%.3f,0.500,12.050,1.000,11.900,35.250,01,00,00,07,\n",
                      static_cast<long long>(sec), static_cast<long long>(1 + sec / 86400),
                      static_cast<long long>(clock / 3600), static_cast<long long>(clock / 60 % 60),
                      static_cast<long long>(clock % 60), 12.0 + static_cast<double>(sec % 100) / 100.0);
        log << row;
    }
    return path;
}

int64_t chartRows(const ChartSource& source, int64_t fromMs, int64_t toMs)
{
    return source.chart(fromMs, toMs, kWidth).rows;
}

} // namespace

int main(int argc, char** argv)
{
    std::string folder = argc > 1 ? argv[1] : "";
    const bool own = folder.empty();
    if (own) {
        char name[] = "/dev/shm/kivo-chart-bench-XXXXXX";
        if (!mkdtemp(name)) {
            std::perror("mkdtemp");
            return 1;
        }
        folder = name;
    }
    const int64_t endMs = nowMs();
    std::printf("making a database of 30 days of minutes and 48 h at 1 s in %s ...\n", folder.c_str());
    const std::string path = makeDatabase(folder, endMs);
    if (path.empty())
        return 1;
    std::string error;
    auto source = DatabaseChartSource::open(path, error);
    if (!source) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    const auto view = [&](const ChartSource& from, int64_t spanMs) {
        return [&from, spanMs, endMs] { return chartRows(from, endMs - spanMs, endMs); };
    };
    figure("kivod database, 24 h view (raw), query + decimation", view(*source, kDayMs));
    figure("kivod database, 24 h of raw rows alone (kivoctl history)",
           [&] { return static_cast<int64_t>(source->rows(endMs - kDayMs, endMs, HistoryStep::Raw).size()); });
    figure("kivod database, 7 day view (minutes)", view(*source, 7 * kDayMs));
    figure("kivod database, 30 day view (minutes)", view(*source, 30 * kDayMs));
    figure("kivod database, 30 day view on 400 px (hours)",
           [&] { return source->chart(endMs - 30 * kDayMs, endMs, 400).rows; });
    figure("kivod database, 10 min view (raw)", view(*source, 10 * kMinuteMs));
    figure("kivod database, following: refresh() with nothing new", [&] { return int64_t(source->refresh()); });

    // The same file as a kivod not yet upgraded leaves it.
    const std::string old = folder + "/version1.db";
    std::filesystem::copy_file(path, old, std::filesystem::copy_options::overwrite_existing);
    {
        SqliteConnection db;
        if (!db.open(old, SQLITE_OPEN_READWRITE) ||
            !db.exec("DROP INDEX samples_wall; PRAGMA user_version = 1")) {
            std::fprintf(stderr, "%s: %s\n", old.c_str(), db.errorMessage().c_str());
            return 1;
        }
    }
    auto version1 = DatabaseChartSource::open(old, error);
    if (!version1) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    figure("version 1 database (no index), 24 h view (raw)", view(*version1, kDayMs));
    figure("version 1 database (no index), 10 min view (raw)", view(*version1, 10 * kMinuteMs));

    LiveChartSource live;
    for (size_t i = 0; i < LiveChartSource::kCapacity; ++i) {
        ModuleSample sample;
        sample.at = {endMs - static_cast<int64_t>(LiveChartSource::kCapacity - i) * 250, static_cast<int64_t>(i) * 250};
        sample.connection = 1;
        sample.vin = 12.0 + static_cast<double>(i % 100) / 100.0;
        live.add(sample);
    }
    std::printf("live ring: %zu samples of %zu bytes = %.1f MB\n", LiveChartSource::kCapacity, sizeof(ModuleSample),
                static_cast<double>(LiveChartSource::kCapacity * sizeof(ModuleSample)) / 1e6);
    figure("kivoconf's readings, whole ring (6 h)", view(live, 6 * kHourMs));
    figure("kivoconf's readings, 10 min view", view(live, 10 * kMinuteMs));

    const std::string logPath = makeLog(folder, 86400);
    figure("CSV log of a day at 1 s: open (read and parse)", [&] {
        auto log = LogChartSource::open(logPath, error);
        return log ? static_cast<int64_t>(log->extent()->toMs - log->extent()->fromMs) / 1000 + 1 : 0;
    });
    auto log = LogChartSource::open(logPath, error);
    if (!log) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    figure("CSV log of a day at 1 s: whole view", [&] {
        const TimeSpan span = *log->extent();
        return log->chart(span.fromMs, span.toMs + 1, kWidth).rows;
    });

    if (own)
        std::filesystem::remove_all(folder);
    return 0;
}
