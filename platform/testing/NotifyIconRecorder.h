// A notification area for tests: it records every call with the record's
// fields and answers success, or failure as many times as a test asked.
#pragma once

#include "NotificationArea.h"

#include <string>
#include <vector>

class NotifyIconRecorder : public platform::NotificationArea {
public:
    struct Call {
        DWORD action; // NIM_ADD, NIM_MODIFY or NIM_DELETE
        HWND hWnd;
        UINT uID;
        UINT uFlags;
        UINT uCallbackMessage;
        HICON hIcon;
        std::string tip;
    };

    // Installs a new recorder as the process's notification area.
    static NotifyIconRecorder& Install();

    bool Add(const NOTIFYICONDATAA& data) override { return Record(NIM_ADD, data); }
    bool Modify(const NOTIFYICONDATAA& data) override { return Record(NIM_MODIFY, data); }
    bool Delete(const NOTIFYICONDATAA& data) override { return Record(NIM_DELETE, data); }
    bool ReportsHover() const override { return hover; }

    // The next `count` calls fail (and are recorded all the same).
    void FailNext(int count = 1) { m_failures += count; }

    std::vector<Call> calls;
    bool hover = true; // as an XEmbed tray; false as a StatusNotifierItem host

private:
    bool Record(DWORD action, const NOTIFYICONDATAA& data);

    int m_failures = 0;
};
