// The module's readings poll by poll, written the short way for the
// recorder's tests: "MS STATE key=value ...", each poll keeping what the one
// before it read unless it says otherwise. Keys: vin, iout, pout (else 12 V
// times IOut while the output is on), temp (nan: no reading), out (ENOUT),
// ign (IGN_GOOD), in (the input flag word, hex), mode, c (the connection
// state) and wall (the wall clock's lead over the monotonic one, ms).
#pragma once

#include "HistoryRecords.h"

#include <QStringList>

#include <vector>

std::vector<kivo::ModuleSample> PollScript(const QStringList& polls);
