// Answers for the layer's modal dialogs, given by a test in advance, so no
// test ever waits for a person. Once enabled (installed as the layer's
// Answerer), a message box, menu or file dialog without a scripted answer
// takes its default (the default button, no menu choice, cancel) and is
// recorded all the same, so a test can tell that nothing opened.
#pragma once

#include "WinTypes.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

class CDialog;

class ScriptedAnswers {
public:
    struct MessageBoxShown {
        std::string text;
        std::string caption;
        UINT type;
        HWND owner;
    };

    static void Enable();
    // Real boxes and dialogs again, for a test that works them with keys.
    static void Disable();
    // Forgets every queued answer and every record.
    static void Reset();

    static void PushMessageBoxAnswer(int answer);
    static void PushMenuChoice(UINT command);
    static void PushFileDialogAnswer(std::optional<std::string> path);
    // Runs inside the next modal dialog's loop, after its initialisation; the
    // handler inspects it and ends it (EndDialog, or a click on a button).
    static void PushModalHandler(std::function<void(CDialog&)> handler);
    // Whether the desktop manages to open the next web address handed to ShellExecute.
    static void PushShellExecuteAnswer(bool opened);

    static const std::vector<MessageBoxShown>& MessageBoxes();
    // The template of each modal dialog run, in order, answered or not.
    static const std::vector<UINT>& ModalDialogs();
    // The texts of each menu shown, item by item ("" for a separator).
    static const std::vector<std::vector<std::string>>& MenusShown();
    // Every target handed to ShellExecute, in order, refused ones included.
    static const std::vector<std::string>& ShellExecutes();
    static int Beeps();
};
