// kivoconf's CSV data log from the command line: header and rows in the
// same format, to stdout or to a file that is never overwritten, every row
// flushed, until SIGINT or SIGTERM. A module that goes away and comes back
// is said on stderr; the rows in between have empty readings.
#pragma once

#include <string>

struct LogOptions {
    int intervalSeconds = 1;
    std::string fileName;  // empty: stdout
    bool isoTimes = false; // an ISO 8601 time with its zone as the first column
    bool wait = false;     // wait for a module as long as it takes
};

// Opens the library and logs. Returns the exit status.
int RunDataLog(const LogOptions& options);
