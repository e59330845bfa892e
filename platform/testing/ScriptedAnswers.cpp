#include "ScriptedAnswers.h"

#include <deque>

namespace {

struct Script {
    bool enabled = false;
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

Script& script()
{
    static Script s;
    return s;
}

template <typename T> std::optional<T> takeFront(std::deque<T>& queue)
{
    if (queue.empty())
        return std::nullopt;
    T value = std::move(queue.front());
    queue.pop_front();
    return value;
}

} // namespace

void ScriptedAnswers::Enable() { script().enabled = true; }

void ScriptedAnswers::Disable() { script().enabled = false; }

bool ScriptedAnswers::Enabled() { return script().enabled; }

void ScriptedAnswers::Reset()
{
    const bool enabled = script().enabled;
    script() = Script{};
    script().enabled = enabled;
}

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

const std::vector<ScriptedAnswers::MessageBoxShown>& ScriptedAnswers::MessageBoxes()
{
    return script().messageBoxes;
}

const std::vector<UINT>& ScriptedAnswers::ModalDialogs() { return script().modalDialogs; }

const std::vector<std::vector<std::string>>& ScriptedAnswers::MenusShown() { return script().menus; }

const std::vector<std::string>& ScriptedAnswers::ShellExecutes() { return script().shellExecutes; }

int ScriptedAnswers::Beeps() { return script().beeps; }

std::optional<int> ScriptedAnswers::TakeMessageBoxAnswer(const MessageBoxShown& shown)
{
    if (!Enabled())
        return std::nullopt;
    script().messageBoxes.push_back(shown);
    return takeFront(script().messageBoxAnswers);
}

std::optional<UINT> ScriptedAnswers::TakeMenuChoice(const std::vector<std::string>& items)
{
    if (!Enabled())
        return std::nullopt;
    script().menus.push_back(items);
    return takeFront(script().menuChoices).value_or(0);
}

std::optional<std::optional<std::string>> ScriptedAnswers::TakeFileDialogAnswer()
{
    if (!Enabled())
        return std::nullopt;
    return takeFront(script().fileDialogAnswers).value_or(std::nullopt);
}

std::optional<std::function<void(CDialog&)>> ScriptedAnswers::TakeModalHandler(UINT templateId)
{
    if (!Enabled())
        return std::nullopt;
    script().modalDialogs.push_back(templateId);
    return takeFront(script().modalHandlers);
}

std::optional<bool> ScriptedAnswers::TakeShellExecuteAnswer(const std::string& file)
{
    if (!Enabled())
        return std::nullopt;
    script().shellExecutes.push_back(file);
    return takeFront(script().shellExecuteAnswers).value_or(true);
}

bool ScriptedAnswers::RecordBeep()
{
    if (!Enabled())
        return false;
    ++script().beeps;
    return true;
}
