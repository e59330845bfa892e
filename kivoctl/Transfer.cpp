#include "Transfer.h"

#include "RefusedPair.h"
#include "TransferTexts.h"
#include "kivo/kivolib.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <unistd.h>

namespace {

constexpr auto kPollStep = std::chrono::milliseconds(5);
constexpr int kBarWidth = 30;

// kivoconf's running text and a bar on stderr, redrawn in place, only where
// a person watches it.
class ProgressBar {
public:
    explicit ProgressBar(std::string text) : m_text(std::move(text)), m_shown(isatty(STDERR_FILENO) == 1) {}
    ~ProgressBar()
    {
        if (m_drawn)
            std::fputs("\n", stderr);
    }
    void Show(unsigned progress)
    {
        if (!m_shown || progress > 100 || static_cast<int>(progress) == m_last)
            return;
        m_last = static_cast<int>(progress);
        const int filled = static_cast<int>(progress) * kBarWidth / 100;
        std::fprintf(stderr, "\r%s [%s%s] %3u%%", m_text.c_str(), std::string(static_cast<size_t>(filled), '#').c_str(),
                     std::string(static_cast<size_t>(kBarWidth - filled), ' ').c_str(), progress);
        std::fflush(stderr);
        m_drawn = true;
    }

private:
    std::string m_text;
    bool m_shown;
    bool m_drawn = false;
    int m_last = -1;
};

unsigned char waitForEnd(const std::string& runningText, unsigned char runningState, unsigned char (*state)())
{
    ProgressBar bar(runningText);
    bar.Show(0);
    while (isKIVOConnected() == runningState) {
        bar.Show(state());
        std::this_thread::sleep_for(kPollStep);
    }
    const unsigned char final = state();
    if (final == KIVO_TRANSFER_OK)
        bar.Show(100);
    return final;
}

std::string withWords(const std::string& text, unsigned char state)
{
    char code[16];
    std::snprintf(code, sizeof code, "%x", state);
    return text + ": " + TransferStateWords(state) + " (code " + code + ")";
}

} // namespace

TransferResult RunLoad(bool toFile)
{
    startKIVOLoadingSettings(toFile, 0);
    const unsigned char final =
        waitForEnd(LoadStateText(TransferOutcome::Running, toFile), KIVO_LOADING, getKIVOLoadingSettingsState);
    if (final == KIVO_TRANSFER_OK)
        return {true, final, LoadStateText(TransferOutcome::Succeeded, toFile)};
    return {false, final, withWords(LoadStateText(TransferOutcome::Failed, toFile), final)};
}

TransferResult RunSave(bool fromFile)
{
    startKIVOSaveSettings(fromFile);
    const unsigned char final =
        waitForEnd(SaveStateText(TransferOutcome::Running, fromFile), KIVO_SAVING, getKIVOSaveSettingsState);
    if (final == KIVO_TRANSFER_OK)
        return {true, final, SaveStateText(TransferOutcome::Succeeded, fromFile)};
    std::string text = withWords(SaveStateText(TransferOutcome::Failed, fromFile, final), final);
    if (final == KIVO_ERR_MODULE_REFUSED) {
        if (const std::string pair = RefusedPairText(); !pair.empty())
            text += ": " + pair;
    }
    return {false, final, text};
}

TransferResult RunSaveOnTop(const std::function<bool()>& reapply)
{
    const TransferResult first = RunSave(false);
    if (first.finalState != KIVO_ERR_CHANGED)
        return first;
    std::fputs("kivoctl: another program changed the parameters meanwhile: saving again on top of its values\n",
               stderr);
    const TransferResult load = RunLoad(false);
    if (!load.succeeded)
        return load;
    if (!reapply())
        return first;
    return RunSave(false);
}

std::string TransferStateWords(unsigned char state)
{
    switch (state) {
    case KIVO_TRANSFER_OK:
        return "done";
    case KIVO_ERR_NO_MODULE:
        return "no module, or it went away";
    case KIVO_ERR_FILE_MISSING:
        return "settings file missing or unreadable";
    case KIVO_ERR_FILE_MALFORMED:
        return "settings file malformed";
    case KIVO_ERR_FILE_RANGE:
        return "a value in the settings file is out of range";
    case KIVO_ERR_FILE_WRITE:
        return "settings file could not be written";
    case KIVO_ERR_MODULE_REFUSED:
        return "the module refused a value";
    case KIVO_ERR_BUSY:
        return "busy: another transfer or a restart was running";
    case KIVO_ERR_ARGUMENT:
        return "reserved argument not 0";
    case KIVO_ERR_CHANGED:
        return "changed meanwhile by another program";
    default:
        return "unknown error";
    }
}

// The library's documented place: $XDG_CONFIG_HOME/kivo/, or ~/.config/kivo/
// when that is unset (or not an absolute path).
std::string SettingsFilePath()
{
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config && config[0] == '/')
        return std::string(config) + "/kivo/settings.ini";
    const char* home = std::getenv("HOME");
    return std::string(home ? home : "") + "/.config/kivo/settings.ini";
}
