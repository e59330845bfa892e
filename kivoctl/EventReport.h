// What the recorder saw happen, as kivoctl events prints it: one line an
// event for a person, or one JSON object a line.
#pragma once

#include "HistoryReader.h"

#include <string>

// "2026-12-18T14:00:05+01:00  state          IDLE -> IGN_WAIT  (VIn 12.410 V, IOut 0.020 A, Temp 31.000 °C)"
std::string EventLine(const kivo::StoredEvent& stored);
std::string EventJsonLine(const kivo::StoredEvent& stored);
