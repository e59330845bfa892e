// Stand-in for the reader's interface until the real one is merged.
#ifndef KIVO_HISTORYREADER_H
#define KIVO_HISTORYREADER_H

#include "HistoryRecords.h"

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kivo {

enum class HistoryStep { Raw, Minute, Hour };
struct ReadingStats {
    double min = NAN, avg = NAN, max = NAN;
};
struct HistoryRow {
    int64_t wallMs = 0;
    bool gapBefore = false;
    int32_t state = 0;
    uint8_t mode = 255;
    uint16_t inputFlags = 0, outputFlags = 0;
    ReadingStats vin, iin, vout, iout, pout, vign, vthump, temperature;
};
struct StoredEvent {
    int64_t id = 0;
    Event event;
};
class HistoryReader {
public:
    static std::optional<HistoryReader> open(const std::string& path, std::string& error);
    HistoryStep chooseStep(int64_t fromMs, int64_t toMs) const;
    std::vector<HistoryRow> history(int64_t fromMs, int64_t toMs, HistoryStep step) const;
    std::vector<Trip> trips(int64_t fromMs, int64_t toMs) const;
    std::vector<StoredEvent> events(int64_t fromMs, int64_t toMs, int64_t afterId = 0) const;
};

} // namespace kivo

#endif
