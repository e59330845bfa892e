// The ignition cycles the recorder kept, as kivoctl trips prints them: a
// table for a person, in which a cut (the output switched off while the
// computer still drew current) stands out, or JSON lines.
#pragma once

#include "HistoryRecords.h"

#include <string>
#include <vector>

std::string TripTable(const std::vector<kivo::Trip>& trips);
std::string TripJsonLines(const std::vector<kivo::Trip>& trips);
