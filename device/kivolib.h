/* The Kivo device library: the one interface both programs call.
 *
 * Every getter answers at once from the library's latest snapshot of the
 * module, with or without a module attached. Setters and starters only queue
 * work for the library's link thread; their results tell whether the request
 * was taken, not whether the module carried it out. All calls are meant to
 * come from one thread (the caller's user-interface thread).
 */
#ifndef KIVOLIB_H
#define KIVOLIB_H

#include <stdbool.h>

#if defined(KIVO_BUILDING_LIBRARY)
#define KIVO_API __attribute__((visibility("default")))
#else
#define KIVO_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Connection states returned by isKIVOConnected(). */
enum {
    KIVO_DISCONNECTED = 0,
    KIVO_CONNECTED = 1,
    KIVO_LOADING = 2,
    KIVO_SAVING = 3,
    KIVO_RESTARTING = 4
};

/* Operating modes returned by getKIVOMode(). */
enum { KIVO_MODE_DUMB = 0, KIVO_MODE_AUTOMOTIVE = 1, KIVO_MODE_UNKNOWN = 255 };

/* A temperature at or above this value is no valid reading. */
#define KIVO_NO_TEMPERATURE 1000.0

/* Final states of a transfer (getKIVOLoadingSettingsState /
 * getKIVOSaveSettingsState once the connection state has left 2 or 3).
 * While a transfer runs the state is its progress, 0 to 99. */
enum {
    KIVO_TRANSFER_OK = 100,
    KIVO_ERR_NO_MODULE = 101,      /* no module, or it went away mid-way */
    KIVO_ERR_FILE_MISSING = 102,   /* settings file not found or unreadable */
    KIVO_ERR_FILE_MALFORMED = 103, /* settings file not in the expected form */
    KIVO_ERR_FILE_RANGE = 104,     /* a value in the settings file is out of range */
    KIVO_ERR_FILE_WRITE = 105,     /* settings file could not be written */
    KIVO_ERR_MODULE_REFUSED = 106, /* the module rejected a value or timed out */
    KIVO_ERR_BUSY = 107,           /* another transfer or a restart was running */
    KIVO_ERR_ARGUMENT = 108        /* reserved argument not 0 */
};
/* A start refused at once (no module, busy, argument) leaves its code in the
 * state byte before the start function returns. A second start of the kind
 * that is already running is refused without touching the byte, which keeps
 * showing the running transfer. */

/* Command codes of setKIVOCommand1Byte(command, byte); both 0 to 255. A save
 * stores the parameters in the module; it runs on them after a restart or
 * after this command. Other codes are passed on; the simulated module shows
 * the last code and byte in debug bytes 10 and 11 and otherwise ignores them. */
enum {
    KIVO_CMD_APPLY_STORED = 3 /* with byte KIVO_APPLY_KEY: run on the stored parameters now */
};
#define KIVO_APPLY_KEY 0xAA

/* Buffer sizes every caller of getKIVOVariableData provides. */
#define KIVO_NAME_SIZE 256
#define KIVO_VALUE_SIZE 256
#define KIVO_UNIT_SIZE 256
#define KIVO_DESCRIPTION_SIZE 1024

/* The largest raw command setKIVOCommandBuffer accepts (1 to 256 bytes). The
 * simulated module counts raw commands in debug byte 16, puts the length of
 * the last one in byte 17 and its first 13 bytes in bytes 18 to 30. */
#define KIVO_COMMAND_BUFFER_SIZE 256

/* Opens the link; refreshMs is the snapshot refresh period in milliseconds.
 * Returns true when the back end could be started (a module need not be
 * attached). Call once before the first getter, matched by one close. */
KIVO_API bool kivoOpenDeviceHandler(int refreshMs);
KIVO_API void kivoCloseDeviceHandler(void);

KIVO_API unsigned char isKIVOConnected(void);
KIVO_API unsigned char getKIVOMode(void);
KIVO_API unsigned char getKIVOVerMajor(void);
KIVO_API unsigned char getKIVOVerMinor(void);

KIVO_API double getKIVOVIn(void);
KIVO_API double getKIVOIIn(void);
KIVO_API double getKIVOVOut(void);
KIVO_API double getKIVOIOut(void);
KIVO_API double getKIVOVIgnition(void);
KIVO_API double getKIVOPOut(void);
KIVO_API double getKIVOVThump(void);
KIVO_API double getKIVOTemperature(void);

KIVO_API int getKIVOTimer(int index);             /* 0 to 9 */
KIVO_API unsigned char getKIVODbgByte(int index); /* 0 to 30 */
KIVO_API int getKIVOStateMachine(void);
/* Names of the state numbers 0 to 10. */
KIVO_API extern const char* const STATE_MACHINE[11];

KIVO_API unsigned int getKIVOInputFlags(void);  /* low 16 bits used */
KIVO_API unsigned int getKIVOOutputFlags(void); /* low 16 bits used */

/* Parameters: the library's PC-side copy. */
KIVO_API int getKIVOMaxVariableCnt(void);
/* Fills every non-null buffer (sizes above); false when index names no
 * parameter. */
KIVO_API bool getKIVOVariableData(int index, char* name, char* value, char* unit,
                                  char* description);
/* The lowest and highest value the parameter takes, written as its value
 * text is (buffers of KIVO_VALUE_SIZE, each may be null); false when index
 * names no parameter. A value between them may still be refused where the
 * parameter takes steps (its description says so). */
KIVO_API bool getKIVOVariableRange(int index, char* minimum, char* maximum);
/* Parses and range-checks text; false (and the copy unchanged) when refused. */
KIVO_API bool setKIVOVariableData(int index, const char* value);

/* Module -> PC copy (toFile false) or -> settings file (toFile true).
 * reserved must be 0. */
KIVO_API bool startKIVOLoadingSettings(bool toFile, int reserved);
/* PC copy (fromFile false) or settings file (fromFile true) -> module. */
KIVO_API bool startKIVOSaveSettings(bool fromFile);
KIVO_API unsigned char getKIVOLoadingSettingsState(void);
KIVO_API unsigned char getKIVOSaveSettingsState(void);

KIVO_API bool setKIVOCommand1Byte(int command, int value);
KIVO_API bool setKIVOCommandBuffer(int count, const unsigned char* bytes);

KIVO_API bool restartKIVO(void);
KIVO_API bool restartKIVOInBootloaderMode(void);

#ifdef __cplusplus
}
#endif

#endif
