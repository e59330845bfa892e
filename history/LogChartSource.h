// A CSV data log as a chart's source: read once, whole (up to its cap), and
// never again. It records no state, POut, trips or events beyond the module
// going and coming back, which its empty rows show.
#ifndef KIVO_LOGCHARTSOURCE_H
#define KIVO_LOGCHARTSOURCE_H

#include "LogReader.h"
#include "RawRowsSource.h"

#include <memory>
#include <string>
#include <vector>

namespace kivo {

class LogChartSource : public RawRowsSource {
public:
    // nullptr and readLog's one-line error when the file is no such log.
    static std::unique_ptr<LogChartSource> open(const std::string& path, std::string& error);

    std::string description() const override; // "log FILE" (the file's name without its folder)
    // "N malformed rows skipped (the first on line L)", "only the first N rows read"
    std::string notes() const override;
    std::optional<TimeSpan> extent() const override;
    bool live() const override { return false; }
    bool refresh() override { return false; }
    std::vector<StoredEvent> events(int64_t fromMs, int64_t toMs) const override;
    std::vector<Trip> trips(int64_t, int64_t) const override { return {}; }
    std::string lastError() const override { return {}; }

private:
    explicit LogChartSource(LogRecording recording);
    void eachRow(int64_t fromMs, int64_t toMs, const std::function<void(const HistoryRow&)>& take) const override;

    LogRecording log_;
    int64_t intervalMs_ = 1000; // the usual spacing of its rows; much wider spaces are gaps
    std::vector<StoredEvent> events_;
};

} // namespace kivo

#endif
