/*
 * Logs each tray call before deciding its result, so failed calls are in the list too.
 */
#include "NotifyIconRecorder.h"

NotifyIconRecorder& NotifyIconRecorder::Install()
{
    auto recorder = std::make_unique<NotifyIconRecorder>();
    NotifyIconRecorder& installed = *recorder;
    platform::NotificationArea::Install(std::move(recorder));
    return installed;
}

bool NotifyIconRecorder::Record(DWORD action, const NOTIFYICONDATAA& data)
{
    calls.push_back({action, data.hWnd, data.uID, data.uFlags, data.uCallbackMessage, data.hIcon, TipOf(data)});
    if (m_failures == 0)
        return true;
    // After FailNext(2) two calls return false, the third true.
    --m_failures;
    return false;
}
