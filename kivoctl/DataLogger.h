// kivoconf's CSV data log from the command line: header and rows in the
// same format, to stdout or to a file that is never overwritten, every row
// flushed, until SIGINT or SIGTERM.
#pragma once

#include <string>

class StopSignals;

// An empty `fileName` logs to stdout. Returns the exit status.
int RunDataLog(StopSignals& stop, int intervalSeconds, const std::string& fileName);
