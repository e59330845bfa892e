/*
 * Answers the layer's questions from queues that a test fills beforehand. Queues and records share
 * one Script: the Push functions append to it, the answerer takes from the front, and the getters
 * expose the records. Enable and Disable only switch the answerer in and out; queued answers
 * survive both, until Reset.
 */
#include "ScriptedAnswers.h"

#include "Answerer.h"

#include <deque>

namespace {

struct Script {
    std::deque<int> messageBoxAnswers;
    std::deque<UINT> menuChoices;
    std::deque<std::optional<std::string>> fileDialogAnswers;
    std::deque<std::function<void(CDialog&)>> modalHandlers;
    std::deque<bool> shellExecuteAnswers;
    std::vector<ScriptedAnswers::MessageBoxShown> messageBoxes;
    std::vector<UINT> modalDialogs;
    std::vector<std::vector<std::string>> menus;
    std::vector<std::string> shellExecutes;
    int beeps = 0;
};

// Built on first use, so it is ready even for calls made during static initialisation.
Script& script()
{
    static Script s;
    return s;
}

// An empty optional means that nothing was queued, which a queued 0 or false is not. The value is
// moved out before pop_front destroys it.
template <typename T> std::optional<T> takeFront(std::deque<T>& queue)
{
    if (queue.empty())
        return std::nullopt;
    T value = std::move(queue.front());
    queue.pop_front();
    return value;
}

// What the layer asks while enabled: each question recorded, then answered
// from its queue or with its default.
class ScriptAnswerer final : public platform::Answerer {
public:
    // With no answer queued, the empty result leaves the choice to the caller.
    std::optional<int> AnswerMessageBox(HWND owner, const std::string& text, const std::string& caption,
                                        UINT type) override
    {
        script().messageBoxes.push_back({text, caption, type, owner});
        return takeFront(script().messageBoxAnswers);
    }

    UINT ChooseMenuCommand(const std::vector<std::string>& items) override
    {
        script().menus.push_back(items);
        return takeFront(script().menuChoices).value_or(0);
    }

    std::optional<std::string> ChooseFile() override
    {
        // The outer optional is empty when nothing is queued, the inner one when a cancel is; both
        // come out as cancel.
        return takeFront(script().fileDialogAnswers).value_or(std::nullopt);
    }

    std::function<void(CDialog&)> RunModal(UINT templateId) override
    {
        script().modalDialogs.push_back(templateId);
        // An empty function tells the caller that no handler was scripted.
        return takeFront(script().modalHandlers).value_or(nullptr);
    }

    bool ShellOpen(const std::string& file) override
    {
        script().shellExecutes.push_back(file);
        return takeFront(script().shellExecuteAnswers).value_or(true);
    }

    void Beep() override { ++script().beeps; }
};

// Static, because Install takes a bare pointer that must stay valid while installed.
ScriptAnswerer g_answerer;

} // namespace

void ScriptedAnswers::Enable() { platform::Answerer::Install(&g_answerer); }

void ScriptedAnswers::Disable() { platform::Answerer::Install(nullptr); }

// Also empties the vectors behind references the getters gave out earlier; copy records that must
// outlive it.
void ScriptedAnswers::Reset() { script() = Script{}; }

void ScriptedAnswers::PushMessageBoxAnswer(int answer) { script().messageBoxAnswers.push_back(answer); }

void ScriptedAnswers::PushMenuChoice(UINT command) { script().menuChoices.push_back(command); }

void ScriptedAnswers::PushFileDialogAnswer(std::optional<std::string> path)
{
    script().fileDialogAnswers.push_back(std::move(path));
}

void ScriptedAnswers::PushModalHandler(std::function<void(CDialog&)> handler)
{
    script().modalHandlers.push_back(std::move(handler));
}

void ScriptedAnswers::PushShellExecuteAnswer(bool opened) { script().shellExecuteAnswers.push_back(opened); }

const std::vector<ScriptedAnswers::MessageBoxShown>& ScriptedAnswers::MessageBoxes() { return script().messageBoxes; }

const std::vector<UINT>& ScriptedAnswers::ModalDialogs() { return script().modalDialogs; }

const std::vector<std::vector<std::string>>& ScriptedAnswers::MenusShown() { return script().menus; }

const std::vector<std::string>& ScriptedAnswers::ShellExecutes() { return script().shellExecutes; }

int ScriptedAnswers::Beeps() { return script().beeps; }
