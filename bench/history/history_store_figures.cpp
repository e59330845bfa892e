// The history store's figures at 1 s sampling, as kivod drives it: bytes
// written per hour (from /proc/self/io, checkpoints and the database's own
// overhead included) from an empty database and from one holding 48 hours,
// the file's size after 48 hours, how long a day's rows take to read and the
// writer to open.
// Usage: build/bench/history_store_figures [FOLDER]   (on the disk to measure; not tmpfs)
#include "HistoryReader.h"
#include "HistoryWriter.h"
#include "SimulatedDrive.h"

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

constexpr int64_t kStartMs = 1780272000000; // 2026-06-01 00:00 UTC
constexpr int64_t kHourSeconds = 3600;

struct Written {
    long long wchar = 0;      // handed to write()
    long long writeBytes = 0; // sent on to the disk
};

Written written()
{
    std::ifstream io("/proc/self/io");
    Written now;
    std::string key;
    long long value = 0;
    while (io >> key >> value) {
        if (key == "wchar:")
            now.wchar = value;
        else if (key == "write_bytes:")
            now.writeBytes = value;
    }
    return now;
}

long long fileSize(const std::string& path)
{
    std::error_code failure;
    const auto size = std::filesystem::file_size(path, failure);
    return failure ? 0 : static_cast<long long>(size);
}

// Records `hours` hours in a writer opened and closed around them (closing checkpoints the log).
Written recordHours(const std::string& path, Instant& at, int64_t hours)
{
    std::string error;
    const Written before = written();
    {
        auto writer = HistoryWriter::open(path, {}, error, "bench-boot");
        if (!writer) {
            std::fprintf(stderr, "%s\n", error.c_str());
            std::exit(1);
        }
        SimulatedDrive drive(*writer, at);
        drive.run(hours * kHourSeconds);
        at = drive.now();
    }
    const Written after = written();
    return {after.wchar - before.wchar, after.writeBytes - before.writeBytes};
}

void report(const char* what, const Written& bytes, int64_t hours)
{
    constexpr double kMiB = 1024.0 * 1024.0;
    std::printf("%s: %.2f MiB/h to the disk (write_bytes), %.2f MiB/h handed to write()\n", what,
                static_cast<double>(bytes.writeBytes) / kMiB / static_cast<double>(hours),
                static_cast<double>(bytes.wchar) / kMiB / static_cast<double>(hours));
}

// The median of a few runs.
double medianMs(const std::function<void()>& job)
{
    std::vector<double> took;
    for (int i = 0; i < 9; ++i) {
        const auto start = std::chrono::steady_clock::now();
        job();
        took.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(took.begin(), took.end());
    return took[took.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    const std::filesystem::path folder =
        argc > 1 ? std::filesystem::path(argv[1]) : std::filesystem::current_path() / "history-bench";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const std::string path = (folder / "history.db").string();
    Instant at{kStartMs, 1000};

    report("first hour, empty database", recordHours(path, at, 1), 1);
    recordHours(path, at, 47);
    std::printf("after 48 h at 1 s: database %.2f MiB, log %.2f MiB\n", static_cast<double>(fileSize(path)) / 1048576.0,
                static_cast<double>(fileSize(path + "-wal")) / 1048576.0);
    report("three hours on 48 h of history, pruning as it goes", recordHours(path, at, 3), 3);
    std::printf("after 51 h: database %.2f MiB\n", static_cast<double>(fileSize(path)) / 1048576.0);

    std::string error;
    auto reader = HistoryReader::open(path, error);
    if (!reader) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    const int64_t dayAgo = at.wallMs - 24 * 3600 * 1000LL;
    size_t rows = 0;
    std::printf("a day of minute rows: %.1f ms",
                medianMs([&] { rows = reader->history(dayAgo, at.wallMs, HistoryStep::Minute).size(); }));
    std::printf(" (%zu rows)\n", rows);
    std::printf("a day of raw samples: %.1f ms",
                medianMs([&] { rows = reader->history(dayAgo, at.wallMs, HistoryStep::Raw).size(); }));
    std::printf(" (%zu rows)\n", rows);
    std::printf("opening the writer on it: %.1f ms\n", medianMs([&] {
                    std::string why;
                    HistoryWriter::open(path, {}, why, "bench-boot");
                }));
    std::filesystem::remove_all(folder);
    return 0;
}
