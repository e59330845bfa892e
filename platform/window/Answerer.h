// What stands in for the person at the desk: it answers the layer's modal
// dialogs, message boxes, file dialogs and menus, and takes the web addresses
// and beeps meant for the desktop. The programs install none, so the real
// ones show; tests install one (ScriptedAnswers) so no test waits for a person.
#pragma once

#include "WinTypes.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

class CDialog;

namespace platform {

class Answerer {
public:
    virtual ~Answerer() = default;

    // The button pressed; none for the box's default button. The owner is
    // the window the box stands over and gives the focus back to.
    virtual std::optional<int> AnswerMessageBox(HWND owner, const std::string& text, const std::string& caption,
                                                UINT type) = 0;
    // The command chosen from a menu of these item texts ("" for a separator), 0 for none.
    virtual UINT ChooseMenuCommand(const std::vector<std::string>& items) = 0;
    // The path chosen; none when the dialog is cancelled.
    virtual std::optional<std::string> ChooseFile() = 0;
    // Runs inside the dialog's loop, after its initialisation, and ends it;
    // an empty one cancels the dialog.
    virtual std::function<void(CDialog&)> RunModal(UINT templateId) = 0;
    // Whether the desktop opens what ShellExecute was handed (any target, a
    // refused one too).
    virtual bool ShellOpen(const std::string& file) = 0;
    virtual void Beep() = 0;

    // The installed one; null in the programs.
    static Answerer* Installed();
    // Not owned; null brings back the real dialogs.
    static void Install(Answerer* answerer);
};

} // namespace platform
