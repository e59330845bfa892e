// What the state box says about a transfer between the module and the PC
// copy or the settings file.
#pragma once

#include <string>

enum class TransferOutcome { Running, Succeeded, Failed };

// Module to PC copy, or to the settings file.
std::string LoadStateText(TransferOutcome outcome, bool toFile);
// PC copy, or the settings file, to the module; a failure names the final
// state byte in hexadecimal.
std::string SaveStateText(TransferOutcome outcome, bool fromFile, unsigned char finalState = 0);
