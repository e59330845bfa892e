/* kivo-status: prints the Kivo module's status once, as a program of your
 * own would get it from libkivo. Build and run it with
 *
 *     cc -o kivo-status kivo-status.c $(pkg-config --cflags --libs kivo)
 *     ./kivo-status
 *
 * It opens the library, waits up to three seconds for a module (over USB,
 * or a kivosim service; KIVO_DEVICE chooses, see kivo-device(7)), prints its
 * status and closes. Exit status 0 with a module, 1 without one. */
#define _POSIX_C_SOURCE 200809L

#include <kivo/kivolib.h>

#include <stdio.h>
#include <time.h>

enum { kPollMs = 50, kWaitMs = 3000 };

static void sleepMs(int ms)
{
    struct timespec step = {0, ms * 1000000L};
    nanosleep(&step, NULL);
}

/* The library looks for the module on its own thread; the getters answer
 * at once, so a caller polls until a module shows. */
static bool waitForModule(void)
{
    for (int waited = 0; waited < kWaitMs; waited += kPollMs) {
        if (isKIVOConnected() != KIVO_DISCONNECTED)
            return true;
        sleepMs(kPollMs);
    }
    return false;
}

static const char* modeName(unsigned char mode)
{
    switch (mode) {
    case KIVO_MODE_DUMB:
        return "Dumb";
    case KIVO_MODE_AUTOMOTIVE:
        return "Automotive";
    default:
        return "unknown";
    }
}

int main(void)
{
    if (kivoLibraryVersion() < KIVO_VERSION)
        fprintf(stderr, "kivo-status: built for libkivo %s, runs on an older one\n", KIVO_VERSION_STR);
    if (!kivoOpenDeviceHandler(0))
        fprintf(stderr, "kivo-status: KIVO_DEVICE names no usable back end\n");
    if (!waitForModule()) {
        fprintf(stderr, "kivo-status: no Kivo module (back end %s)\n", kivoDeviceBackend());
        kivoCloseDeviceHandler();
        return 1;
    }
    const int state = getKIVOStateMachine();
    printf("Kivo %u.%u over %s, mode %s, state %s\n", getKIVOVerMajor(), getKIVOVerMinor(), kivoDeviceBackend(),
           modeName(getKIVOMode()), state >= 0 && state < 11 ? STATE_MACHINE[state] : "?");
    printf("in %.3f V %.3f A, out %.3f V %.3f A %.3f W, ignition %.3f V\n", getKIVOVIn(), getKIVOIIn(), getKIVOVOut(),
           getKIVOIOut(), getKIVOPOut(), getKIVOVIgnition());
    kivoCloseDeviceHandler();
    return 0;
}
