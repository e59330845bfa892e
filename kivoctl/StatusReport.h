// The module's live state as kivoctl shows it to a person.
#pragma once

#include "ModuleStatus.h"

#include <string>

// A table for a person (UTF-8).
std::string StatusText(const ModuleStatus& status);
