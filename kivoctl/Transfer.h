// Moving the parameter set between the module, the library's PC copy and
// its settings file, waited for to the end, as kivoconf's transfers are.
#pragma once

#include <functional>
#include <string>

struct TransferResult {
    bool succeeded = false;
    unsigned char finalState = 0;
    // kivoconf's state text ("SYNC SUCCESS (PC ===> Kivo)", "SYNC ERROR 68
    // (File ===> Kivo)"), with the failure's code in hexadecimal and in
    // words after it.
    std::string text;
};

// Module to the PC copy, or to the settings file.
TransferResult RunLoad(bool toFile);
// The PC copy, or the settings file, to the module.
TransferResult RunSave(bool fromFile);
// The PC copy to the module. When another program saved meanwhile, its set
// is loaded, reapply() puts this program's changes on top again and the save
// is tried once more; false from reapply ends it with that failure.
TransferResult RunSaveOnTop(const std::function<bool()>& reapply);
