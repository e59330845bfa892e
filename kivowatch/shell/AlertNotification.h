// The desktop notification kivowatch shows when one of the module's alert
// episodes (ModuleAlerts) begins.
#pragma once

#include "DesktopNotifications.h"
#include "ModuleAlerts.h"

// The notification for an alert, with the reading that raised it.
platform::DesktopNotification AlertNotification(ModuleAlert alert, const ModuleReading& reading);
