// A poll's readings as the recorder takes them. kivod reads them through the
// library, kivoconf's History window from the main window's tick; both make
// their samples here, so the two record the same.
#ifndef KIVO_LIVESAMPLE_H
#define KIVO_LIVESAMPLE_H

#include "HistoryRecords.h"
#include "LiveValues.h"

#include <cstdint>

namespace kivo {

// connection and mode as the library gives them; no temperature reading
// becomes NaN.
ModuleSample liveSample(const LiveValues& values, uint8_t connection, uint8_t mode, const Instant& at);

} // namespace kivo

#endif
