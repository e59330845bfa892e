// Writes a history database of HOURS hours at 1 s sampling that ends now, as
// kivod would have recorded it, for the readers' benchmarks.
// Usage: build/bench/make_history_db PATH HOURS
#include "HistoryWriter.h"
#include "SimulatedDrive.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

using namespace kivo;

int main(int argc, char** argv)
{
    if (argc != 3 || std::atoi(argv[2]) <= 0) {
        std::fprintf(stderr, "Usage: %s PATH HOURS\n", argv[0]);
        return 2;
    }
    const int64_t hours = std::atoi(argv[2]);
    const int64_t nowMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    std::string error;
    auto writer = HistoryWriter::open(argv[1], {}, error, "make-history-db");
    if (!writer) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    const int64_t startMs = nowMs - hours * 3600 * 1000;
    SimulatedDrive drive(*writer, {startMs - startMs % 1000, 1000});
    drive.run(hours * 3600);
    writer->maintain(drive.now());
    if (!writer->lastError().empty()) {
        std::fprintf(stderr, "%s\n", writer->lastError().c_str());
        return 1;
    }
    return 0;
}
