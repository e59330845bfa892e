// Desktop notifications for tests: each one shown is recorded.
#pragma once

#include "DesktopNotifications.h"

#include <vector>

class DesktopNotificationRecorder : public platform::DesktopNotifications {
public:
    // Installs a new recorder as the process's notifications.
    static DesktopNotificationRecorder& Install();

    void Show(const platform::DesktopNotification& notification) override { shown.push_back(notification); }

    std::vector<platform::DesktopNotification> shown;
};
