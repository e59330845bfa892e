// kivod's history database as a chart's source: read-only while kivod
// writes, following its commits (new rows, events and trips).
#ifndef KIVO_DATABASECHARTSOURCE_H
#define KIVO_DATABASECHARTSOURCE_H

#include "ChartSource.h"
#include "HistoryReader.h"

#include <memory>
#include <string>

namespace kivo {

class DatabaseChartSource : public ChartSource {
public:
    // nullptr and HistoryReader::open's one-line error when it cannot be read.
    static std::unique_ptr<DatabaseChartSource> open(const std::string& path, std::string& error);

    std::string description() const override; // "kivod history: PATH"
    std::optional<TimeSpan> extent() const override;
    bool live() const override { return true; }
    bool refresh() override;
    ChartColumns chart(int64_t fromMs, int64_t toMs, int width) const override;
    std::vector<HistoryRow> rows(int64_t fromMs, int64_t toMs, HistoryStep step) const override;
    HistoryStep chartStep(int64_t fromMs, int64_t toMs, int width) const override;
    std::vector<StoredEvent> events(int64_t fromMs, int64_t toMs) const override;
    std::vector<Trip> trips(int64_t fromMs, int64_t toMs) const override;
    std::string lastError() const override { return reader_.lastError(); }

private:
    DatabaseChartSource(HistoryReader reader, std::string path);

    HistoryReader reader_;
    std::string path_;
    int64_t dataVersion_ = 0; // SQLite's count of other connections' commits
};

} // namespace kivo

#endif
