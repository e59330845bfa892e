// The module's readings over a span of time, as kivoctl history prints them:
// a table for a person, CSV with a header, or JSON lines. Raw rows carry one
// value a reading; per-minute and per-hour rows its minimum, average and
// maximum. A gap (no module, or no recorder running) is said, never filled.
#pragma once

#include "HistoryReader.h"

#include <string>
#include <vector>

// "raw", "1m", "1h": the words of --step.
const char* StepWord(kivo::HistoryStep step);

std::string HistoryTable(const std::vector<kivo::HistoryRow>& rows, kivo::HistoryStep step);
std::string HistoryCsv(const std::vector<kivo::HistoryRow>& rows, kivo::HistoryStep step);
std::string HistoryJsonLines(const std::vector<kivo::HistoryRow>& rows, kivo::HistoryStep step);
