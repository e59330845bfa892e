/*
 * Turns a result code into a fixed English phrase through a single switch, with one phrase as the
 * fallback for a code that has no case.
 */
#include "base/ResultWords.h"

#include "kivo/kivolib.h"

namespace kivo {

// The result points to a string literal, so it stays valid for the whole run, must not be freed,
// and is not null even for an unknown code.
const char* resultWords(int code) {
    switch (code) {
    case KIVO_TRANSFER_OK:
        return "done";
    case KIVO_ERR_NO_MODULE:
        return "no module, or it went away";
    case KIVO_ERR_FILE_MISSING:
        return "settings file missing or unreadable";
    case KIVO_ERR_FILE_MALFORMED:
        return "settings file malformed";
    case KIVO_ERR_FILE_RANGE:
        return "a value in the settings file is out of range";
    case KIVO_ERR_FILE_WRITE:
        return "settings file could not be written";
    case KIVO_ERR_MODULE_REFUSED:
        // Also a refused restart: no "value" here.
        return "the module refused";
    case KIVO_ERR_BUSY:
        return "busy: another transfer or a restart was running";
    case KIVO_ERR_ARGUMENT:
        return "reserved argument not 0";
    case KIVO_ERR_CHANGED:
        return "changed meanwhile by another program";
    default:
        return "unknown error";
    }
}

}  // namespace kivo
