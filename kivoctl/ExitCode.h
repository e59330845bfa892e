// What kivoctl's exit status tells a script.
#pragma once

enum ExitCode : int {
    kExitDone = 0,
    kExitRefused = 1, // a value refused or malformed
    kExitNoModule = 2,
    kExitTransferFailed = 3, // also a restart the module cannot take now
    kExitUsage = 64,         // as sysexits.h: command line usage error
    kExitNoInput = 66,       // as sysexits.h: no history database, or one that cannot be read
    kExitIoError = 74        // as sysexits.h: an output file or stream failed
};
