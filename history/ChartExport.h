// The rows of a chart's visible range as CSV, for the History window's
// export. One line a row:
//   time            ISO 8601 local time with its offset, 2026-06-01T12:00:00.000+02:00
//   gap_before      1 when no data was recorded between the previous row and this one
//   state           the state machine's number, empty for a source without states
//   then per series (vin, vign, vout, iin, iout, pout, temperature): the value
//   of a raw row, or NAME_min, NAME_avg, NAME_max for a minute or hour row;
//   three decimals; empty for no reading.
#ifndef KIVO_CHARTEXPORT_H
#define KIVO_CHARTEXPORT_H

#include "HistoryReader.h"

#include <string>
#include <vector>

namespace kivo {

std::string chartCsv(const std::vector<HistoryRow>& rows, HistoryStep step, bool hasStates = true);

} // namespace kivo

#endif
