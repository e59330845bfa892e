// What the in-memory chart sources share: they keep raw rows only, so
// their chart is those rows decimated, whatever the range, and their
// events are a list looked through.
#ifndef KIVO_RAWROWSSOURCE_H
#define KIVO_RAWROWSSOURCE_H

#include "ChartSource.h"

#include <functional>
#include <vector>

namespace kivo {

class RawRowsSource : public ChartSource {
public:
    ChartColumns chart(int64_t fromMs, int64_t toMs, int width) const override;
    // Raw: only raw rows are kept, whatever step rows() is given.
    std::vector<HistoryRow> rows(int64_t fromMs, int64_t toMs, HistoryStep step) const override;
    HistoryStep chartStep(int64_t fromMs, int64_t toMs, int width) const override;

protected:
    explicit RawRowsSource(bool hasStates) : hasStates_(hasStates) {}

    // Each kept row from the one just before fromMs on that lies before
    // toMs, so that the first knows whether a gap lies before it.
    virtual void eachRow(int64_t fromMs, int64_t toMs, const std::function<void(const HistoryRow&)>& take) const = 0;

    template <typename Events>
    static std::vector<StoredEvent> eventsIn(const Events& events, int64_t fromMs, int64_t toMs)
    {
        std::vector<StoredEvent> found;
        for (const StoredEvent& event : events) {
            if (event.event.sample.at.wallMs >= fromMs && event.event.sample.at.wallMs < toMs)
                found.push_back(event);
        }
        return found;
    }

private:
    bool hasStates_;
};

} // namespace kivo

#endif
