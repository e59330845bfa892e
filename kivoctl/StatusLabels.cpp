#include "StatusLabels.h"

const std::array<const char*, 16> kInputFlagNames = {
    "Protection ok", "nProtection fault",
    "nOpen LED",     "nShort LED",
    nullptr,         nullptr,
    nullptr,         nullptr,
    "CFG1",          "CFG2",
    "CFG3",          "Mode",
    "USB Sense",     nullptr,
    nullptr,         nullptr,
};

const std::array<const char*, 16> kOutputFlagNames = {
    "VIN_GOOD", "IGN_GOOD", "MOB_ALIVE_POUT", nullptr, nullptr, nullptr, "IGN_RISED", "IGN_FALLED",
    "ENOUT",    "Thump",    "ctrlFREQ",       "nPSW",  nullptr, nullptr, nullptr,     nullptr,
};

const std::array<TimerLabel, 10> kTimerLabels = {{
    {1, "Init timer(ms)"},
    {2, "Ign on To Output On(s)"},
    {3, "Thump timer(s)"},
    {0, "Output On To MOB pulse on(ms)"},
    {4, "MOB pulse width(ms)"},
    {7, "Ign cancel Timer(s)"},
    {5, "Ign off to MOB pulse off(s)"},
    {6, "Hard off timer(s)"},
    {8, "VIn cnt(ms)"},
    {9, "Ign cnt(ms)"},
}};
