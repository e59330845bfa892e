// A second program on libkivo for the service tests, as kivoconf or kivowatch
// would be beside them:
//   kivo_client save NAME VALUE   puts VALUE in the PC copy and saves it to the
//                                 module; a failed save prints its result code
//   kivo_client watch PERIOD_MS   prints the connection state on every change
//   kivo_client restart           restarts the module
//   kivo_client open MS           keeps the library open for MS, then closes it
// KIVO_DEVICE chooses the back end as for every program.
#include "kivo/kivolib.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace {

void sleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

bool waitConnected() {
    for (int i = 0; i < 500 && isKIVOConnected() != KIVO_CONNECTED; ++i) sleepMs(10);
    return isKIVOConnected() == KIVO_CONNECTED;
}

int save(const char* name, const char* value) {
    kivoOpenDeviceHandler(50);
    if (!waitConnected()) return 1;
    char found[KIVO_NAME_SIZE];
    int index = 0;
    while (index < getKIVOMaxVariableCnt() &&
           !(getKIVOVariableData(index, found, nullptr, nullptr, nullptr) && std::strcmp(found, name) == 0)) {
        ++index;
    }
    if (!setKIVOVariableData(index, value) || !startKIVOSaveSettings(false)) return 1;
    while (isKIVOConnected() == KIVO_SAVING) sleepMs(10);
    const int result = getKIVOSaveSettingsState();
    kivoCloseDeviceHandler();
    if (result == KIVO_TRANSFER_OK) return 0;
    std::printf("%d\n", result);
    return 1;
}

// The close sends the queued restart before it returns.
int restart() {
    kivoOpenDeviceHandler(50);
    const bool queued = waitConnected() && restartKIVO();
    kivoCloseDeviceHandler();
    return queued ? 0 : 1;
}

[[noreturn]] void watch(int periodMs) {
    kivoOpenDeviceHandler(periodMs);
    int shown = -1;
    for (;;) {
        const int state = isKIVOConnected();
        if (state != shown) {
            std::printf("%d\n", state);
            std::fflush(stdout);
            shown = state;
        }
        sleepMs(5);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "save") == 0) return save(argv[2], argv[3]);
    if (argc == 3 && std::strcmp(argv[1], "watch") == 0) watch(std::atoi(argv[2]));
    if (argc == 2 && std::strcmp(argv[1], "restart") == 0) return restart();
    if (argc == 3 && std::strcmp(argv[1], "open") == 0) {
        kivoOpenDeviceHandler(50);
        sleepMs(std::atoi(argv[2]));
        kivoCloseDeviceHandler();
        return 0;
    }
    std::fprintf(stderr, "usage: kivo_client save NAME VALUE | watch PERIOD_MS | restart | open MS\n");
    return 2;
}
