/*
 * Hands ownership of a new recorder to Install and returns a reference taken before the move
 * empties the pointer.
 */
#include "DesktopNotificationRecorder.h"

DesktopNotificationRecorder& DesktopNotificationRecorder::Install()
{
    auto recorder = std::make_unique<DesktopNotificationRecorder>();
    DesktopNotificationRecorder& installed = *recorder;
    platform::DesktopNotifications::Install(std::move(recorder));
    return installed;
}
