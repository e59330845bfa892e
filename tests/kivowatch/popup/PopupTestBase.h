// What the popup's window tests share: the program object with its company
// key, a clean profile and device, and a skin folder holding the built-in
// bubbles (dark grey docked, dark blue floating, both 150 x 136).
#pragma once

#include "FakeKivo.h"
#include "MessageBridge.h"
#include "SkinFolder.h"
#include "WinApp.h"

#include <QAbstractEventDispatcher>
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QVariant>

#include <memory>

// Whether a timer at the fade's pace runs (no other window here has one).
inline bool FadeTimerRuns()
{
    for (const auto& timer :
         QAbstractEventDispatcher::instance()->registeredTimers(&platform::MessageBridge::instance())) {
        if (timer.interval == 10)
            return true;
    }
    return false;
}

inline const QColor kDockedColour(40, 40, 40);
inline const QColor kFloatingColour(20, 30, 90);
inline const QSize kBubbleSize(150, 136);

class PopupTestBase {
public:
    PopupTestBase() { m_app.SetRegistryKey("Orvane"); }

    void reset()
    {
        kivotest::fake().reset();
        settings().clear();
        m_folder.reset(); // gives the current directory back first
        m_folder = std::make_unique<SkinFolder>();
        m_folder->writeBitmap("bubble1.bmp", kBubbleSize, kDockedColour);
        m_folder->writeBitmap("bubble2.bmp", kBubbleSize, kFloatingColour);
    }

    static QSettings settings() { return QSettings("Orvane", "kivowatch"); }
    static QVariant stored(const char* entry) { return settings().value(QStringLiteral("Kivo Tray/%1").arg(entry)); }
    static void store(const char* entry, int value) { settings().setValue(QStringLiteral("Kivo Tray/%1").arg(entry), value); }
    static QRect workArea() { return QGuiApplication::primaryScreen()->availableGeometry(); }

    SkinFolder& folder() { return *m_folder; }

private:
    CWinApp m_app{"kivowatch"};
    std::unique_ptr<SkinFolder> m_folder;
};
