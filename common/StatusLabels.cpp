#include "StatusLabels.h"

// clang-format off
const std::array<FlagName, 16> kInputFlagNames = {{
    {"Protection ok",     "Protection ok"},
    {"nProtection fault", "nProtection fault"},
    {"nOpen LED",         "nOpen LED"},
    {"nShort LED",        "nShort LED"},
    {"---",               nullptr},
    {"---",               nullptr},
    {"---",               nullptr},
    {"---",               nullptr},
    {"CFG1",              "CFG1"},
    {"CFG2",              "CFG2"},
    {"CFG3",              "CFG3"},
    {"Mode",              "Mode"},
    {"USB Sense",         "USB Sense"},
    {"---",               nullptr},
    {"---",               nullptr},
    {"---",               nullptr},
}};

const std::array<FlagName, 16> kOutputFlagNames = {{
    {"VIN_GOOD",       "VIN_GOOD"},
    {"IGN_GOOD",       "IGN_GOOD"},
    {"MOB_ALIVE_POUT", "MOB_ALIVE_POUT"},
    {"---",            nullptr},
    {"---",            nullptr},
    {"---",            nullptr},
    {"IGN_RISED",      "IGN_RISED"},
    {"IGN_FALLED",     "IGN_FALLED"},
    {"ENOUT",          "ENOUT"},
    {"Thump",          "Thump"},
    {"ctrlFREQ",       "ctrlFREQ"},
    {"nPSW",           "nPSW"},
    {"---",            nullptr},
    {"---",            nullptr},
    {"---",            nullptr},
    {"---",            nullptr},
}};

const std::array<TimerName, 10> kTimerNames = {{
    {1, "Init timer(ms):",                "Init timer(ms)"},
    {2, "Ign on To Output On(s):",        "Ign on To Output On(s)"},
    {3, "Thump timer(s):",                "Thump timer(s)"},
    {0, "Output On To MOB pulse on(ms):", "Output On To MOB pulse on(ms)"},
    {4, "MOB pulse width(ms):",           "MOB pulse width(ms)"},
    {7, "Ign cancel Timer(s):",           "Ign cancel Timer(s)"},
    {5, "Ign off to MOB pulse off(s):",   "Ign off to MOB pulse off(s)"},
    {6, "Hard off timer(s):",             "Hard off timer(s)"},
    {8, "VIn cnt(ms):",                   "VIn cnt(ms)"},
    {9, "Ign cnt(ms):",                   "Ign cnt(ms)"},
}};
// clang-format on
