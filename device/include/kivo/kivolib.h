/* libkivo: the Kivo device library, the one interface both programs call.
 *
 * Use
 *   1. kivoOpenDeviceHandler() once. It picks the back end and starts the
 *      library's link thread, which finds the module (now or whenever it is
 *      plugged in), reads its values once per refresh period into a snapshot
 *      and carries out the requests the caller queues.
 *   2. Poll: every getter answers at once from that snapshot, with or without
 *      a module (then with the "no module" values each getter names), even
 *      before open and after close. Nothing is pushed to the caller: no
 *      callbacks, no handlers; the caller reads on its own timer, typically
 *      once per refresh period.
 *   3. Parameters live in a PC-side copy: read and edit it with the
 *      getKIVOVariable... functions, fill it from the module with
 *      startKIVOLoadingSettings(false, 0), send it with startKIVOSaveSettings(false).
 *      Whenever a module is found (at open, plugged in again, back from a
 *      restart) its values replace the copy, edits included.
 *   4. Transfers, commands and restarts only queue work for the link thread;
 *      their result says whether the request was taken, not whether the
 *      module carried it out. Follow a transfer with isKIVOConnected() (it
 *      shows KIVO_LOADING or KIVO_SAVING while the transfer runs) and its
 *      state byte (progress 0 to 99, then KIVO_TRANSFER_OK or an error).
 *   5. kivoCloseDeviceHandler() once at the end.
 *
 *       if (!kivoOpenDeviceHandler(400))
 *           fputs("KIVO_DEVICE names no usable back end\n", stderr);
 *       ...every 400 ms, on the caller's timer:
 *       if (isKIVOConnected() == KIVO_CONNECTED)
 *           printf("%.2f V in, %.2f V out\n", getKIVOVIn(), getKIVOVOut());
 *       ...to write one parameter to the module:
 *       if (setKIVOVariableData(index, "13500") && startKIVOSaveSettings(false))
 *           ...poll until isKIVOConnected() != KIVO_SAVING, then check
 *           getKIVOSaveSettingsState() == KIVO_TRANSFER_OK
 *       kivoCloseDeviceHandler();
 *
 * Threads
 *   The library runs one thread of its own while open, the link thread: all
 *   talk with the module happens there, so a module that hangs holds up that
 *   thread and never the caller's. The library never calls into the caller.
 *   - Getters of the snapshot (connection, mode, version, readings, timers,
 *     debug bytes, state, flags, transfer states) read without a lock and
 *     never block: safe from any thread at any time. Each answers on its own,
 *     so two getters called in a row may see two different refreshes.
 *   - The parameter functions (getKIVOMaxVariableCnt, getKIVOVariableData,
 *     getKIVOVariableRange, setKIVOVariableData) hold an internal lock for a
 *     copy of a few bytes: safe from any thread.
 *   - Open, close, the starters, the commands and the restarts are not
 *     serialised against each other: call them from one thread (the programs
 *     use their user-interface thread), never two at once. None of them waits
 *     for the module, except open (which may probe a simulator service for up
 *     to 250 ms) and close (which waits for the link thread's last step).
 *
 * Environment, read by kivoOpenDeviceHandler()
 *   KIVO_DEVICE      the back end: unset or empty for a module plugged in
 *                    over USB, else the per-user simulator service, else no
 *                    module (both are looked for at open and while open);
 *                    "usb", "sim", "sim:OPTIONS", "socket:PATH" or "none" to
 *                    choose one (see kivo-device(7)). The
 *                    simulated module inside the program runs only with sim.
 *   KIVO_DEBUG       the debug trail on stderr: unset, empty or 0 off;
 *                    1, or any text that is no number, the back end and why,
 *                    each module found and gone and why, each transfer's
 *                    start and result, refused frames; 2 or more also every
 *                    request and reply. Warnings a user must act on are
 *                    written at any level.
 *   JOURNAL_STREAM   when it names stderr (systemd sets it), each line of the
 *                    trail starts with its syslog priority, "<4>" to "<7>".
 *   XDG_RUNTIME_DIR  holds the simulator service's socket, kivo/module.sock.
 *   XDG_CONFIG_HOME  holds the settings file, kivo/settings.ini (an absolute
 *                    path only; else $HOME/.config/kivo/settings.ini).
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
enum { KIVO_DISCONNECTED = 0, KIVO_CONNECTED = 1, KIVO_LOADING = 2, KIVO_SAVING = 3, KIVO_RESTARTING = 4 };

/* Operating modes returned by getKIVOMode(). */
enum { KIVO_MODE_DUMB = 0, KIVO_MODE_AUTOMOTIVE = 1, KIVO_MODE_UNKNOWN = 255 };

/* A temperature at or above this value is no valid reading. */
#define KIVO_NO_TEMPERATURE 1000.0

/* Final states of a transfer (getKIVOLoadingSettingsState /
 * getKIVOSaveSettingsState once the connection state has left 2 or 3).
 * While a transfer runs the state is its progress, 0 to 99. */
enum {
    KIVO_TRANSFER_OK = 100,
    KIVO_ERR_NO_MODULE = 101,      /* no module, or it went away or stopped answering mid-way */
    KIVO_ERR_FILE_MISSING = 102,   /* settings file not found or unreadable */
    KIVO_ERR_FILE_MALFORMED = 103, /* settings file not in the expected form */
    KIVO_ERR_FILE_RANGE = 104,     /* a value in the settings file is out of range */
    KIVO_ERR_FILE_WRITE = 105,     /* settings file could not be written */
    KIVO_ERR_MODULE_REFUSED = 106, /* the module answered a parameter or the commit with a refusal,
                                      also of a set that contradicts itself (see getKIVORefusedPair) */
    KIVO_ERR_BUSY = 107,           /* another transfer or a restart was running, in this program
                                      or in another one on the same module */
    KIVO_ERR_ARGUMENT = 108,       /* reserved argument not 0 */
    KIVO_ERR_CHANGED = 109         /* save: the module's parameters were changed meanwhile by another
                                      program; load: they kept changing while being read */
};
/* A start refused at once (no module, busy, argument) leaves its code in the
 * state byte before the start function returns. A second start of the kind
 * that is already running is refused without touching the byte, which keeps
 * showing the running transfer.
 *
 * Several programs on one module (the simulator service; a module that keeps
 * a revision of its parameter set): every load notes the revision it read,
 * and a save from the copy names the revision the copy was read at. When
 * another program saved in between, the save ends with KIVO_ERR_CHANGED and
 * the module keeps the other program's set; load it again (the copy's edits
 * are then replaced), apply the edits once more and save again. A save from
 * the settings file names no revision: it replaces the set whatever it is.
 * Saves of two programs may run at once; the module refuses a restart while
 * another program's save runs, and a program whose module another one
 * restarts sees KIVO_RESTARTING, not KIVO_DISCONNECTED. */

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

/* ---- Open and close ---------------------------------------------------- */

/**
 * Opens the library: reads the environment (see above), picks the back end
 * and starts the link thread, whose first step looks for the module at once.
 * Resets the connection to KIVO_DISCONNECTED until a module is found, both
 * transfer state bytes to 0 and the parameter copy to the defaults. Called
 * while open, it changes nothing and returns true.
 *
 * @param refreshMs  the snapshot refresh period in milliseconds; 0 or less
 *                   gives 400, other values are held to 10 to 10000.
 * @returns true when the back end could be started (a module need not be
 *          attached); false when KIVO_DEVICE names no usable back end or its
 *          scenario file cannot be read, with one line on stderr: the library
 *          is then open without a module, as with KIVO_DEVICE=none.
 */
KIVO_API bool kivoOpenDeviceHandler(int refreshMs);

/**
 * Closes the library: stops the link thread after its last step (requests
 * queued before the close still reach the module) and returns when it has
 * ended; with a module that does not answer, each exchange of that step
 * takes its time-out (200 ms over USB, 250 ms over the simulator service's
 * socket). A running transfer ends with KIVO_ERR_NO_MODULE.
 * Afterwards the getters answer as without a module; the parameter copy and
 * the transfer state bytes keep their values until the next open. Harmless
 * when not open.
 */
KIVO_API void kivoCloseDeviceHandler(void);

/* ---- Connection and identity -------------------------------------------- */

/**
 * @returns KIVO_LOADING or KIVO_SAVING from a start that returned true until
 *          that transfer ends; else KIVO_RESTARTING from a restart that
 *          returned true until the module answers again (KIVO_CONNECTED) or
 *          10 s have passed or it went to its bootloader (KIVO_DISCONNECTED);
 *          else KIVO_CONNECTED or KIVO_DISCONNECTED. KIVO_DISCONNECTED when
 *          not open.
 */
KIVO_API unsigned char isKIVOConnected(void);

/**
 * @returns the operating mode the module runs in, KIVO_MODE_DUMB or
 *          KIVO_MODE_AUTOMOTIVE; KIVO_MODE_UNKNOWN without a module, from a
 *          restart until the module's first reading after it, and while the
 *          module reports no mode (the simulated one while it starts up).
 */
KIVO_API unsigned char getKIVOMode(void);

/** @returns the module's firmware version, major part; 0 without a module. */
KIVO_API unsigned char getKIVOVerMajor(void);
/** @returns the module's firmware version, minor part; 0 without a module. */
KIVO_API unsigned char getKIVOVerMinor(void);

/* ---- Readings ------------------------------------------------------------
 * As the module measured them at the latest refresh, to 0.001 of the unit,
 * not clamped by the library. Without a module: 0.0 (the temperature:
 * KIVO_NO_TEMPERATURE). */

/** @returns the input (battery) voltage in V. */
KIVO_API double getKIVOVIn(void);
/** @returns the input current in A. */
KIVO_API double getKIVOIIn(void);
/** @returns the output voltage in V. */
KIVO_API double getKIVOVOut(void);
/** @returns the output current in A. */
KIVO_API double getKIVOIOut(void);
/** @returns the voltage on the ignition line in V. */
KIVO_API double getKIVOVIgnition(void);
/** @returns the output power in W. */
KIVO_API double getKIVOPOut(void);
/** @returns the voltage on the thump output (the amplifier's turn-on line) in V. */
KIVO_API double getKIVOVThump(void);
/** @returns the module's temperature in °C; KIVO_NO_TEMPERATURE or above: no valid reading. */
KIVO_API double getKIVOTemperature(void);

/**
 * The module's sequencing timers, each in its own unit:
 *   0 output on to MOB pulse on (ms)   5 ignition off to MOB pulse off (s)
 *   1 init (ms)                        6 hard off (s)
 *   2 ignition on to output on (s)     7 ignition cancel (s)
 *   3 thump (s)                        8 input debounce count (ms)
 *   4 MOB pulse width (ms)             9 ignition debounce count (ms)
 *
 * @param index  0 to 9.
 * @returns the timer's count; 0 for another index or without a module.
 */
KIVO_API int getKIVOTimer(int index);

/**
 * The module's debug bytes, passed on as it reports them; their meaning is
 * the firmware's (for the simulated module see the notes at the constants).
 *
 * @param index  0 to 30.
 * @returns the byte; 0 for another index or without a module.
 */
KIVO_API unsigned char getKIVODbgByte(int index);

/**
 * @returns the number of the module's sequencer state, 0 to 10, named by
 *          STATE_MACHINE; 0 (INIT) without a module. Passed on as the module
 *          reports it: check it is below 11 before indexing STATE_MACHINE.
 */
KIVO_API int getKIVOStateMachine(void);
/* Names of the state numbers 0 to 10: INIT, IDLE, IGN_WAIT, OUT_ON, MOB_ON,
 * RUNNING, IGN_OFF_WAIT, MOB_OFF, HARD_OFF_WAIT, LOW_VIN, DUMB_ON. */
KIVO_API extern const char* const STATE_MACHINE[11];

/**
 * @returns the module's input lines in the low 16 bits (a leading n: the bit
 *          is set when the condition is absent): b0 protection ok,
 *          b1 nProtection fault, b2 nOpen LED, b3 nShort LED, b8 to b10 the
 *          configuration straps CFG1 to CFG3, b11 mode pin, b12 USB sense.
 *          0 without a module.
 */
KIVO_API unsigned int getKIVOInputFlags(void);

/**
 * @returns the module's outputs and conditions in the low 16 bits: b0 VIN_GOOD,
 *          b1 IGN_GOOD, b2 MOB_ALIVE_POUT (the computer runs), b6 ignition
 *          rose, b7 ignition fell, b8 ENOUT (output on), b9 thump on,
 *          b10 ctrlFREQ (spread switching frequency), b11 nPSW (the power
 *          switch is not pressed). 0 without a module.
 */
KIVO_API unsigned int getKIVOOutputFlags(void);

/* ---- Parameters: the library's PC-side copy ------------------------------ */

/**
 * @returns the number of parameter slots, a constant: indexes run from 0 to
 *          this minus 1, and some slots hold no parameter (skip them).
 */
KIVO_API int getKIVOMaxVariableCnt(void);

/**
 * Fills every non-null buffer with NUL-terminated text, cut to the buffer
 * size: the name ("VOUT_SET"), the value in the copy, the unit ("mV", "mA",
 * "ms", "s", "bits", "" for a plain number; TEMP_LIMIT's is "\xb0C": names,
 * units and descriptions are Latin-1) and a description of a few sentences.
 * A value is a decimal integer in the unit; a "bits" value is eight 0 and 1
 * characters, bit 7 first.
 *
 * @param index  0 to getKIVOMaxVariableCnt() - 1.
 * @param name, value, unit, description  null, or buffers of at least
 *               KIVO_NAME_SIZE, KIVO_VALUE_SIZE, KIVO_UNIT_SIZE and
 *               KIVO_DESCRIPTION_SIZE bytes.
 * @returns false, with the buffers untouched, when index names no parameter.
 */
KIVO_API bool getKIVOVariableData(int index, char* name, char* value, char* unit, char* description);

/**
 * The lowest and highest value the parameter takes, written as its value
 * text is. A value between them may still be refused where the parameter
 * takes steps (IOUT_LIMIT: steps of 1280 mA; its description says so).
 *
 * @param minimum, maximum  null, or buffers of at least KIVO_VALUE_SIZE bytes.
 * @returns false, with the buffers untouched, when index names no parameter.
 */
KIVO_API bool getKIVOVariableRange(int index, char* minimum, char* maximum);

/**
 * Parses value and range-checks it; when accepted, stores it in the copy
 * only. The module gets it with startKIVOSaveSettings(false); a module found
 * before then, a load into the copy or a save from the file replaces it.
 *
 * @param value  the value text: a decimal integer, blanks and tabs around
 *               it allowed, within the range and on the parameter's steps;
 *               for "bits" exactly eight 0 and 1 characters.
 * @returns false, with the copy unchanged, for a null or malformed value, a
 *          value out of range or off the steps, or an index naming no parameter.
 */
KIVO_API bool setKIVOVariableData(int index, const char* value);

/* ---- Transfers -----------------------------------------------------------
 * A transfer moves one parameter every fifth of the refresh period (about
 * 1.5 s for all of them at 400 ms), while the readings keep refreshing. The
 * settings file is $XDG_CONFIG_HOME/kivo/settings.ini; it is replaced whole
 * (written beside it and renamed), its folder created when missing. A
 * module that stops answering mid-way ends the transfer with
 * KIVO_ERR_NO_MODULE and counts as gone. */

/**
 * Starts reading the module's parameters: into the copy, which is replaced
 * only when all were read, or into the settings file, the copy untouched.
 *
 * @param toFile    false: module to the copy; true: module to the settings file.
 * @param reserved  must be 0.
 * @returns true when the transfer started (the state byte is 0 and
 *          isKIVOConnected() shows KIVO_LOADING); false when refused: with
 *          KIVO_ERR_BUSY (a save or a restart runs), KIVO_ERR_ARGUMENT or
 *          KIVO_ERR_NO_MODULE (not open, or no module) in the state byte,
 *          or, when a load runs already, with the byte untouched. It ends
 *          with KIVO_TRANSFER_OK, KIVO_ERR_NO_MODULE, KIVO_ERR_MODULE_REFUSED,
 *          KIVO_ERR_BUSY (another program restarted the module),
 *          KIVO_ERR_CHANGED or (to the file) KIVO_ERR_FILE_WRITE.
 */
KIVO_API bool startKIVOLoadingSettings(bool toFile, int reserved);

/**
 * Starts writing parameters to the module, one by one, then committing them
 * as its stored set; until that last step the stored set stays as it was.
 * The module runs on the stored set after a restart or KIVO_CMD_APPLY_STORED.
 *
 * @param fromFile  false: the copy as it is at this call (later edits do not
 *                  join in); true: the settings file, read at the first step,
 *                  whose values replace the copy once the module has them.
 * @returns true when the transfer started (isKIVOConnected() shows
 *          KIVO_SAVING); false when refused, as for a load (KIVO_ERR_BUSY,
 *          KIVO_ERR_NO_MODULE, or the byte untouched when a save runs). It
 *          ends with KIVO_TRANSFER_OK, KIVO_ERR_NO_MODULE,
 *          KIVO_ERR_MODULE_REFUSED, KIVO_ERR_BUSY (another program
 *          restarted the module), KIVO_ERR_CHANGED (from the copy: another
 *          program saved since the copy was read) or (from the file, before
 *          anything is sent) KIVO_ERR_FILE_MISSING, KIVO_ERR_FILE_MALFORMED
 *          or KIVO_ERR_FILE_RANGE.
 */
KIVO_API bool startKIVOSaveSettings(bool fromFile);

/**
 * After a save that ended with KIVO_ERR_MODULE_REFUSED because the set
 * contradicts itself (VIN_OFF must stay below VIN_ON): the two parameters
 * the module named.
 *
 * @param lower, upper  null, or where the indexes go: the value of lower must
 *                      be below the value of upper.
 * @returns false, with nothing written, when the last save named no pair
 *          (also while a save runs and after open).
 */
KIVO_API bool getKIVORefusedPair(int* lower, int* upper);

/**
 * @returns the load's and the save's state byte: 0 after open, the progress
 *          0 to 99 while the transfer runs, then its final state (the
 *          enumeration above) until the next start of that kind.
 */
KIVO_API unsigned char getKIVOLoadingSettingsState(void);
KIVO_API unsigned char getKIVOSaveSettingsState(void);

/* ---- Commands and restarts -----------------------------------------------
 * Queued for the link thread, which sends them at once, ahead of the next
 * refresh. The module's answer is not reported; a module that does not
 * answer counts as gone. */

/**
 * Sends a one-byte command.
 *
 * @param command  the command code, 0 to 255 (see KIVO_CMD_APPLY_STORED).
 * @param value    its byte, 0 to 255.
 * @returns true when queued; false when not open, no module is connected
 *          (also during a restart), or an argument is out of range.
 */
KIVO_API bool setKIVOCommand1Byte(int command, int value);

/**
 * Sends raw bytes as one command; they are copied before the call returns.
 *
 * @param count  1 to KIVO_COMMAND_BUFFER_SIZE.
 * @param bytes  count bytes, not null.
 * @returns true when queued; false when not open, no module is connected, or
 *          an argument is out of range.
 */
KIVO_API bool setKIVOCommandBuffer(int count, const unsigned char* bytes);

/**
 * Restarts the module. isKIVOConnected() shows KIVO_RESTARTING at once and
 * until the module answers again (its parameters then replace the copy), or
 * KIVO_DISCONNECTED when it has not come back within 10 s.
 *
 * @returns true when queued; false when not open, no module is connected, a
 *          transfer runs or a restart is already on its way. A module that
 *          cannot take it (another program's save runs) refuses it; it then
 *          stays KIVO_CONNECTED and the debug trail says so.
 */
KIVO_API bool restartKIVO(void);

/**
 * Restarts the module into its bootloader: it leaves (KIVO_RESTARTING until
 * the request is sent, then KIVO_DISCONNECTED) and is found again by itself
 * once it leaves the bootloader (the simulated module after about 4 s).
 *
 * @returns as restartKIVO().
 */
KIVO_API bool restartKIVOInBootloaderMode(void);

#ifdef __cplusplus
}
#endif

#endif
