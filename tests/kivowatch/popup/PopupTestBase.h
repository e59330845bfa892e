// What the popup's window tests share: the program object with its company
// key, a clean profile and device, a skin folder holding the built-in
// bubbles (dark grey docked, dark blue floating, both 150 x 136), and what
// a user sees of the popup: its window, its opacity and the appearance
// dialog the tray menu's "Skin" opens for it.
#pragma once

#include "FakeKivo.h"
#include "MessageBridge.h"
#include "ScriptedAnswers.h"
#include "SkinFolder.h"
#include "WinApp.h"
#include "popup/PopupDialog.h"
#include "popup/SkinCommand.h"
#include "resource.h"

#include <QAbstractEventDispatcher>
#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QSlider>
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

inline QRect WindowRect(const CPopupDialog& popup)
{
    CRect r;
    popup.GetWindowRect(&r);
    return QRect(r.left, r.top, r.Width(), r.Height());
}

inline int Alpha(const CPopupDialog& popup) { return qRound(popup.Widget()->windowOpacity() * 255); }

template <typename Widget> Widget* Control(CDialog& dialog, int id)
{
    return qobject_cast<Widget*>(dialog.GetDlgItem(id)->Widget());
}

// What the appearance dialog opens with: the skins' names, the one
// selected, the trackbar's position and the "always on top" box.
struct OfferedAppearance {
    QStringList names;
    int selected = -2;
    int position = -1;
    bool checked = false;
};

// Opens the appearance dialog for the popup, as the tray menu's "Skin"
// does, notes what it offers and cancels it, which changes nothing.
inline OfferedAppearance AppearanceOffered(CPopupDialog& popup)
{
    OfferedAppearance seen;
    ScriptedAnswers::PushModalHandler([&seen](CDialog& dialog) {
        auto* combo = Control<QComboBox>(dialog, IDC_SKIN_COMBO);
        for (int i = 0; i < combo->count(); ++i)
            seen.names << combo->itemText(i);
        seen.selected = combo->currentIndex();
        seen.position = Control<QSlider>(dialog, IDC_TRANSPARENCY)->value();
        seen.checked = Control<QCheckBox>(dialog, IDC_ALWAYS_ON_TOP)->isChecked();
        dialog.EndDialog(IDCANCEL);
    });
    RunSkinCommand(popup, nullptr);
    return seen;
}

inline const QColor kDockedColour(40, 40, 40);
inline const QColor kFloatingColour(20, 30, 90);
inline const QSize kBubbleSize(150, 136);

class PopupTestBase {
public:
    PopupTestBase()
    {
        m_app.SetRegistryKey("Orvane");
        ScriptedAnswers::Enable();
    }

    void reset()
    {
        kivotest::fake().reset();
        ScriptedAnswers::Reset();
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
